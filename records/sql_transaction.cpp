#include "records/sql_transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace records {

SqlTransaction::SqlTransaction(QSqlDatabase& db, bool sqlite) : db_(db), sqlite_(sqlite) {
  if (sqlite_) {
    QSqlQuery begin(db_);
    begun_ = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begun_) error_ = begin.lastError().text().toStdString();
  } else {
    begun_ = db_.transaction();
    if (!begun_) error_ = db_.lastError().text().toStdString();
  }
}

SqlTransaction::~SqlTransaction() {
  if (!begun_ || done_) return;
  if (sqlite_) {
    QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
  } else {
    db_.rollback();
  }
}

bool SqlTransaction::Begun(std::string* error) const {
  if (!begun_) *error = "cannot begin a transaction: " + error_;
  return begun_;
}

bool SqlTransaction::Commit(std::string* error) {
  bool ok;
  if (sqlite_) {
    QSqlQuery commit(db_);
    ok = commit.exec(QStringLiteral("COMMIT"));
    if (!ok) *error = "cannot commit: " + commit.lastError().text().toStdString();
  } else {
    ok = db_.commit();
    if (!ok) *error = "cannot commit: " + db_.lastError().text().toStdString();
  }
  done_ = ok;
  return ok;
}

}  // namespace records
