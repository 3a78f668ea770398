#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <string>

namespace records {

// A transaction that is rolled back unless committed. On SQLite it takes the
// write lock at once (BEGIN IMMEDIATE), so two processes sharing a file wait
// for each other (up to the busy time-out) instead of failing half-way.
class SqlTransaction {
 public:
  SqlTransaction(QSqlDatabase& db, bool sqlite);
  ~SqlTransaction();
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;

  bool Begun(std::string* error) const;
  bool Commit(std::string* error);
  // Why the begin or the commit failed.
  const QSqlError& Failure() const { return failure_; }

 private:
  QSqlDatabase& db_;
  const bool sqlite_;
  bool begun_ = false;
  bool done_ = false;
  QSqlError failure_;
};

}  // namespace records
