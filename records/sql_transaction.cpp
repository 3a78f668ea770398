#include "records/sql_transaction.h"

#include <QSqlQuery>

namespace records {

SqlTransaction::SqlTransaction(QSqlDatabase& db, bool sqlite) : db_(db), sqlite_(sqlite) {
  if (sqlite_) {
    QSqlQuery begin(db_);
    begun_ = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begun_) failure_ = begin.lastError();
  } else {
    begun_ = db_.transaction();
    if (!begun_) failure_ = db_.lastError();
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
  if (!begun_) *error = "cannot begin a transaction: " + failure_.text().toStdString();
  return begun_;
}

bool SqlTransaction::Commit(std::string* error) {
  bool ok;
  if (sqlite_) {
    QSqlQuery commit(db_);
    ok = commit.exec(QStringLiteral("COMMIT"));
    if (!ok) failure_ = commit.lastError();
  } else {
    ok = db_.commit();
    if (!ok) failure_ = db_.lastError();
  }
  if (!ok) *error = "cannot commit: " + failure_.text().toStdString();
  done_ = ok;
  return ok;
}

}  // namespace records
