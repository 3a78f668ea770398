#include "records/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <vector>

#include "records/sql_transaction.h"

namespace records {
namespace {

struct Statement {
  const char* sql;
  bool localOnly;  // the station's file only, not the server
};

// The steps, in order: step k brings version k-1 to version k. A step stays
// as it shipped; later changes are new steps.
const std::vector<std::vector<Statement>>& Steps() {
  static const std::vector<std::vector<Statement>> steps = {
      // 1: the units and their lists.
      {
          {"CREATE TABLE units ("
           " id TEXT PRIMARY KEY, started_at TEXT NOT NULL, ended_at TEXT NOT NULL, end_reason TEXT NOT NULL,"
           " station TEXT NOT NULL, operator TEXT NOT NULL, port TEXT NOT NULL, port_by_id TEXT NOT NULL,"
           " imei TEXT NOT NULL, label TEXT NOT NULL, label_result TEXT NOT NULL, verdict TEXT NOT NULL,"
           " module_identity TEXT NOT NULL, firmware_version TEXT NOT NULL, gps_version TEXT NOT NULL,"
           " gps_version2 TEXT NOT NULL, receiver_kind TEXT NOT NULL, ttff_seconds INTEGER, best_fix TEXT NOT NULL,"
           " satellites_used INTEGER NOT NULL, highest_snr INTEGER, key_count INTEGER NOT NULL,"
           " vibration_count INTEGER NOT NULL)",
           false},
          {"CREATE TABLE unit_labels (unit_id TEXT NOT NULL REFERENCES units(id) ON DELETE CASCADE,"
           " seq INTEGER NOT NULL, at TEXT NOT NULL, label TEXT NOT NULL, result TEXT NOT NULL,"
           " PRIMARY KEY (unit_id, seq))",
           false},
          {"CREATE TABLE unit_cold_starts (unit_id TEXT NOT NULL REFERENCES units(id) ON DELETE CASCADE,"
           " seq INTEGER NOT NULL, at TEXT NOT NULL, PRIMARY KEY (unit_id, seq))",
           false},
          {"CREATE TABLE unit_updates (unit_id TEXT NOT NULL REFERENCES units(id) ON DELETE CASCADE,"
           " seq INTEGER NOT NULL, at TEXT NOT NULL, file TEXT NOT NULL, size BIGINT NOT NULL, sha256 TEXT NOT NULL,"
           " result_code INTEGER NOT NULL, result_text TEXT NOT NULL, seconds DOUBLE PRECISION NOT NULL,"
           " PRIMARY KEY (unit_id, seq))",
           false},
          {"CREATE TABLE unit_settings (unit_id TEXT NOT NULL REFERENCES units(id) ON DELETE CASCADE,"
           " seq INTEGER NOT NULL, at TEXT NOT NULL, kind TEXT NOT NULL, ok INTEGER NOT NULL, result TEXT NOT NULL,"
           " message1 TEXT NOT NULL, message2 TEXT NOT NULL, message3 TEXT NOT NULL, message4 TEXT NOT NULL,"
           " PRIMARY KEY (unit_id, seq))",
           false},
      },
      // 2: indexes for the newest-first list and the "passed before" look-up,
      // and the outbox: a row per record the server has yet to take, with the
      // record's local revision, so a record rewritten while it waits is sent
      // in its latest form.
      {
          {"CREATE INDEX units_started_at ON units (started_at)", false},
          {"CREATE INDEX units_imei_verdict ON units (imei, verdict)", false},
          {"CREATE TABLE outbox (unit_id TEXT PRIMARY KEY, revision INTEGER NOT NULL)", true},
      },
      // 3: the units a line station tested: the slot, the recipe, whether it
      // had been unlocked, the program's exit code, and each step.
      {
          {"ALTER TABLE units ADD COLUMN slot TEXT NOT NULL DEFAULT ''", false},
          {"ALTER TABLE units ADD COLUMN recipe TEXT NOT NULL DEFAULT ''", false},
          {"ALTER TABLE units ADD COLUMN recipe_sha256 TEXT NOT NULL DEFAULT ''", false},
          {"ALTER TABLE units ADD COLUMN recipe_unlocked INTEGER NOT NULL DEFAULT 0", false},
          {"ALTER TABLE units ADD COLUMN exit_code INTEGER", false},
          {"CREATE TABLE unit_steps (unit_id TEXT NOT NULL REFERENCES units(id) ON DELETE CASCADE,"
           " seq INTEGER NOT NULL, step TEXT NOT NULL, result TEXT NOT NULL, reason TEXT NOT NULL,"
           " seconds DOUBLE PRECISION NOT NULL, PRIMARY KEY (unit_id, seq))",
           false},
      },
  };
  return steps;
}

// One number for this tool's schema changes, so stations that migrate the
// same server at once take turns.
constexpr qint64 kMigrationLockKey = 380380;

bool Fail(const QSqlError& failed, const std::string& what, std::string* error, QSqlError* failure) {
  *error = what + ": " + failed.text().toStdString();
  if (failure != nullptr) *failure = failed;
  return false;
}

}  // namespace

int SchemaVersion(QSqlDatabase& db, QSqlError* failure) {
  QSqlQuery query(db);
  if (!db.tables().contains(QStringLiteral("schema_version"))) return 0;
  if (!query.exec(QStringLiteral("SELECT version FROM schema_version"))) {
    if (failure != nullptr) *failure = query.lastError();
    return -1;
  }
  return query.next() ? query.value(0).toInt() : 0;
}

bool Migrate(QSqlDatabase& db, Dialect dialect, int version, std::string* error, QSqlError* failure) {
  SqlTransaction transaction(db, dialect == Dialect::Sqlite);
  if (!transaction.Begun(error)) return Fail(transaction.Failure(), "cannot begin a transaction", error, failure);
  QSqlQuery query(db);
  if (dialect == Dialect::Postgres) {
    query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    query.addBindValue(kMigrationLockKey);
    if (!query.exec()) return Fail(query.lastError(), "cannot lock the records schema", error, failure);
  }
  if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))) {
    return Fail(query.lastError(), "cannot create the schema version table", error, failure);
  }
  QSqlError unread;
  const int current = SchemaVersion(db, &unread);
  if (current < 0) return Fail(unread, "cannot read the records schema version", error, failure);
  if (current > version) {
    *error = "the records database has schema version " + std::to_string(current) + ", newer than this program's " +
             std::to_string(version) + ": use a newer qz380test";
    return false;
  }
  if (current == version) return true;  // nothing written: the transaction ends without a change
  for (int step = current; step < version; ++step) {
    for (const Statement& statement : Steps()[static_cast<std::size_t>(step)]) {
      if (statement.localOnly && dialect != Dialect::Sqlite) continue;
      if (!query.exec(QString::fromLatin1(statement.sql))) {
        return Fail(query.lastError(), "records schema step " + std::to_string(step + 1) + " failed", error, failure);
      }
    }
  }
  query.exec(QStringLiteral("DELETE FROM schema_version"));
  query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
  query.addBindValue(version);
  if (!query.exec()) return Fail(query.lastError(), "cannot record the schema version", error, failure);
  if (!transaction.Commit(error)) return Fail(transaction.Failure(), "cannot commit", error, failure);
  return true;
}

}  // namespace records
