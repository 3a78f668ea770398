#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/records_target.h"
#include "records/schema.h"
#include "records/unit_record.h"

namespace records {

// Which records a query wants.
struct RecordFilter {
  std::string imeiContains = "";  // empty: any
  std::string fromUtc = "";       // started at or after this record time; empty: no bound
  std::string beforeUtc = "";     // started before; empty: no bound
  int limit = 0;                  // 0: all that match
  bool newestFirst = true;        // false: oldest first
};

// The latest pass record of an IMEI: when its session started, and where.
struct PassRecord {
  std::string at;
  std::string station;
};

// A record waiting in the station's outbox, at the revision it was queued.
struct OutboxEntry {
  std::string id;
  qint64 revision = 0;
};

// The record tables in one database, a SQLite file or a PostgreSQL server,
// over a Qt SQL connection of its own. A store is used on the thread that
// opened it only, as Qt SQL requires; every statement binds its values.
class SqlStore {
 public:
  // Opens (creating the file and its folder when missing) and migrates.
  static std::unique_ptr<SqlStore> OpenFile(const std::string& file, std::string* error);
  // Connects, waiting at most the time-out, and creates or migrates the tables.
  static std::unique_ptr<SqlStore> OpenServer(const ServerAddress& server, int connectTimeoutSeconds,
                                              std::string* error);
  ~SqlStore();
  SqlStore(const SqlStore&) = delete;
  SqlStore& operator=(const SqlStore&) = delete;

  // Writes the records, replacing earlier versions with the same id, in one
  // transaction; with `queue`, each also goes into the outbox (file only).
  bool Write(const std::vector<UnitRecord>& records, bool queue, std::string* error);
  bool Query(const RecordFilter& filter, std::vector<UnitRecord>* out, std::string* error);
  bool LastPass(const std::string& imei, const std::string& excludeId, std::optional<PassRecord>* out,
                std::string* error);

  // The outbox (file only): up to `max` waiting records, oldest queued first,
  // with their entries; and the removal of the entries the server has taken,
  // each only while no later revision of its record has been queued.
  bool Outbox(int max, std::vector<UnitRecord>* records, std::vector<OutboxEntry>* entries, std::string* error);
  bool OutboxSize(int* count, std::string* error);
  bool Taken(const std::vector<OutboxEntry>& entries, std::string* error);

 private:
  SqlStore(QString connection, Dialect dialect) : connection_(std::move(connection)), dialect_(dialect) {}
  static std::unique_ptr<SqlStore> Finish(std::unique_ptr<SqlStore> store, std::string* error);
  QSqlDatabase Db() const { return QSqlDatabase::database(connection_, false); }
  // Reads the records the condition selects (it may hold placeholders for
  // `values`), in the order given, with their lists.
  bool ReadUnits(const QString& condition, const QVariantList& values, const QString& order,
                 std::vector<UnitRecord>* out, std::string* error);

  const QString connection_;
  const Dialect dialect_;
};

}  // namespace records
