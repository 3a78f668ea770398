#pragma once
#include <QSqlDatabase>
#include <QSqlError>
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

// What a failed operation says of its store.
enum class StoreFault {
  None,
  Damaged,         // the SQLite file is no database, or a damaged one
  ConnectionLost,  // the server connection broke (the server restarted, the network went)
  Other,           // the store itself is sound: a statement refused, a lock or a time-out
};

// How long a server statement may run, and wait for a lock, before the
// server cancels it; a connection that stays silent is given up by the
// keepalives and the user time-out of TCP.
inline constexpr int kStatementTimeoutMs = 10000;
inline constexpr int kLockTimeoutMs = 3000;

// The record tables in one database, a SQLite file or a PostgreSQL server,
// over a Qt SQL connection of its own. A store is used on the thread that
// opened it only, as Qt SQL requires; every statement binds its values.
class SqlStore {
 public:
  // Opens (creating the file and its folder when missing) and migrates.
  static std::unique_ptr<SqlStore> OpenFile(const std::string& file, std::string* error, StoreFault* fault = nullptr);
  // Opens an existing file read-only for queries: nothing is created,
  // migrated or written, so a file in a folder the user cannot write is read too.
  static std::unique_ptr<SqlStore> OpenFileToRead(const std::string& file, std::string* error);
  // Connects, waiting at most the time-out, and creates or migrates the tables.
  static std::unique_ptr<SqlStore> OpenServer(const ServerAddress& server, int connectTimeoutSeconds,
                                              std::string* error);
  ~SqlStore();
  SqlStore(const SqlStore&) = delete;
  SqlStore& operator=(const SqlStore&) = delete;

  // Writes the records, replacing earlier versions with the same id, in one
  // transaction; with `queue`, each also goes into the outbox (file only). A
  // record whose id another station's record holds is left out, its id in
  // *heldElsewhere when given.
  bool Write(const std::vector<UnitRecord>& records, bool queue, std::string* error,
             std::vector<std::string>* heldElsewhere = nullptr);
  bool Query(const RecordFilter& filter, std::vector<UnitRecord>* out, std::string* error);
  bool LastPass(const std::string& imei, const std::string& excludeId, std::optional<PassRecord>* out,
                std::string* error);

  // The outbox (file only): up to `max` waiting records, oldest queued first,
  // with their entries; and the removal of the entries the server has taken,
  // each only while no later revision of its record has been queued.
  bool Outbox(int max, std::vector<UnitRecord>* records, std::vector<OutboxEntry>* entries, std::string* error);
  bool OutboxSize(int* count, std::string* error);
  bool Taken(const std::vector<OutboxEntry>& entries, std::string* error);
  // Moves the record `from`, with its place in the outbox, to the id `to`, in one transaction.
  bool Rename(const std::string& from, const std::string& to, std::string* error);

  // What the last failed operation said of the store.
  StoreFault LastFault() const { return fault_; }
  // The server connection's socket, -1 for a file or where it is not known.
  int Socket() const;

 private:
  SqlStore(QString connection, Dialect dialect) : connection_(std::move(connection)), dialect_(dialect) {}
  static std::unique_ptr<SqlStore> Finish(std::unique_ptr<SqlStore> store, std::string* error, StoreFault* fault);
  QSqlDatabase Db() const { return QSqlDatabase::database(connection_, false); }
  bool Fail(const QSqlError& failure, const std::string& what, std::string* error);
  bool Run(QSqlQuery& query, const QVariantList& values, const char* what, std::string* error);
  // The statements of Write, inside the caller's transaction.
  bool WriteRows(QSqlDatabase& db, const std::vector<UnitRecord>& records, bool queue, std::string* error,
                 std::vector<std::string>* heldElsewhere);
  // Reads the records the condition selects (it may hold placeholders for
  // `values`), in the order given, with their lists.
  bool ReadUnits(const QString& condition, const QVariantList& values, const QString& order,
                 std::vector<UnitRecord>* out, std::string* error);

  const QString connection_;
  const Dialect dialect_;
  StoreFault fault_ = StoreFault::None;
};

}  // namespace records
