#include "records/sql_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>

#include "records/record_fields.h"
#include "records/server_socket.h"
#include "records/sql_transaction.h"

namespace records {
namespace {

// SQLite's result codes for a file that is damaged or no database at all.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Runs a prepared statement with its values bound; false, with the reason, when it fails.
using Runner = std::function<bool(QSqlQuery&, const QVariantList&, const char* what)>;

QString NewConnectionName() {
  static std::atomic<int> count{0};
  return QStringLiteral("qz-records-%1").arg(++count);
}

StoreFault FaultOf(const QSqlError& failure, Dialect dialect) {
  const QString code = failure.nativeErrorCode();
  if (dialect == Dialect::Sqlite) {
    const int primary = code.toInt() & 0xff;  // an extended result code keeps the primary one in its low byte
    return primary == kSqliteCorrupt || primary == kSqliteNotADatabase ? StoreFault::Damaged : StoreFault::Other;
  }
  // SQLSTATE class 08 is a broken connection, 57P01 to 57P03 a server shutting
  // down or starting; a failure without a state never reached the server.
  return code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"))
             ? StoreFault::ConnectionLost
             : StoreFault::Other;
}

QString Placeholders(int count) {
  QStringList marks;
  for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

// The statement that writes a record's own items, replacing an older version
// of the same station's record; a record of another station under the same id
// stays as it is, and the statement then changes no row.
QString UpsertUnitSql() {
  QStringList columns, updates;
  for (const UnitField& f : UnitFields()) {
    columns << QLatin1String(f.column);
    if (QLatin1String(f.column) != QLatin1String("id")) {
      updates << QStringLiteral("%1 = excluded.%1").arg(QLatin1String(f.column));
    }
  }
  return QStringLiteral(
             "INSERT INTO units (%1) VALUES (%2) ON CONFLICT (id) DO UPDATE SET %3 WHERE units.station = "
             "excluded.station")
      .arg(columns.join(QStringLiteral(", ")), Placeholders(static_cast<int>(columns.size())),
           updates.join(QStringLiteral(", ")));
}

// Writes one of a record's lists: its old rows go, the current ones come.
class ListWriter {
 public:
  template <typename Item>
  ListWriter(QSqlDatabase& db, const ListTable<Item>& table, Runner run) : remove_(db), insert_(db) {
    QStringList columns = {QStringLiteral("unit_id"), QStringLiteral("seq")};
    for (const auto& f : table.fields) columns << QLatin1String(f.column);
    remove_.prepare(QStringLiteral("DELETE FROM %1 WHERE unit_id = ?").arg(QLatin1String(table.table)));
    insert_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(QLatin1String(table.table), columns.join(QStringLiteral(", ")),
                             Placeholders(static_cast<int>(columns.size()))));
    write_ = [&table, this, run = std::move(run)](const UnitRecord& record) {
      if (!run(remove_, {QString::fromStdString(record.id)}, "cannot replace a record's list")) return false;
      int seq = 0;
      for (const Item& item : record.*table.list) {
        QVariantList values = {QString::fromStdString(record.id), seq++};
        for (const auto& f : table.fields) values << f.get(item);
        if (!run(insert_, values, "cannot write a record's list")) return false;
      }
      return true;
    };
  }
  bool Write(const UnitRecord& record) { return write_(record); }

 private:
  QSqlQuery remove_;
  QSqlQuery insert_;
  std::function<bool(const UnitRecord&)> write_;
};

// Reads the rows of one list for the units the condition selects into them.
template <typename Item>
bool ReadList(QSqlDatabase& db, const ListTable<Item>& table, const QString& units, const QVariantList& values,
              std::map<std::string, UnitRecord*>& byId, const Runner& run) {
  QStringList columns = {QStringLiteral("unit_id")};
  for (const auto& f : table.fields) columns << QLatin1String(f.column);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE unit_id IN (%3) ORDER BY unit_id, seq")
                    .arg(columns.join(QStringLiteral(", ")), QLatin1String(table.table), units));
  if (!run(query, values, "cannot read a record's list")) return false;
  while (query.next()) {
    const auto it = byId.find(query.value(0).toString().toStdString());
    if (it == byId.end()) continue;
    Item item{};
    for (std::size_t i = 0; i < table.fields.size(); ++i)
      table.fields[i].set(item, query.value(static_cast<int>(i + 1)));
    (it->second->*table.list).push_back(std::move(item));
  }
  return true;
}

}  // namespace

std::unique_ptr<SqlStore> SqlStore::OpenFile(const std::string& file, std::string* error, StoreFault* fault) {
  if (fault != nullptr) *fault = StoreFault::Other;
  const QString path = QString::fromStdString(file);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    *error = "cannot create the folder of " + file;
    return nullptr;
  }
  std::unique_ptr<SqlStore> store(new SqlStore(NewConnectionName(), Dialect::Sqlite));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
    db.setDatabaseName(path);
    if (!db.open()) {
      *error = "cannot open " + file + ": " + db.lastError().text().toStdString();
      return nullptr;  // db goes first, then the store removes the connection
    }
    // SQLite reads the file's header only at the first statement: a file that
    // is no database, or a damaged one, shows here.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("PRAGMA schema_version"))) {
      if (fault != nullptr) *fault = FaultOf(probe.lastError(), Dialect::Sqlite);
      *error = "cannot read " + file + ": " + probe.lastError().databaseText().toStdString();
      return nullptr;
    }
    probe.finish();
    // The write-ahead log lets readers in while a record is written and keeps
    // each commit to one synchronised append.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
  auto opened = Finish(std::move(store), error, fault);
  if (!opened) *error = file + ": " + *error;
  return opened;
}

std::unique_ptr<SqlStore> SqlStore::OpenFileToRead(const std::string& file, std::string* error) {
  const QString path = QString::fromStdString(file);
  if (!QFileInfo(path).isFile()) {
    *error = "there is no records file " + file;
    return nullptr;
  }
  std::unique_ptr<SqlStore> store(new SqlStore(NewConnectionName(), Dialect::Sqlite));
  // Read-only first. A write-ahead-log file needs its shared-memory file
  // beside it, which a folder the user cannot write does not let SQLite make:
  // there the file is read as one that nobody changes meanwhile.
  const QString immutable =
      QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + "?immutable=1";
  const std::pair<QString, QString> ways[] = {{path, QStringLiteral("QSQLITE_OPEN_READONLY")},
                                              {immutable, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")}};
  QSqlError failure;
  int version = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
    for (const auto& [name, options] : ways) {
      db.close();
      db.setDatabaseName(name);
      db.setConnectOptions(options);
      if (!db.open()) {
        failure = db.lastError();
        continue;
      }
      QSqlQuery probe(db);
      if (probe.exec(QStringLiteral("PRAGMA schema_version"))) {
        probe.finish();
        version = SchemaVersion(db);
        break;
      }
      failure = probe.lastError();
    }
  }  // db goes first, then the store removes the connection
  if (version < 0) {
    *error = "cannot read " + file + ": " + failure.databaseText().toStdString();
  } else if (version == 0) {
    *error = file + " holds no unit records";
  } else if (version > kSchemaVersion) {
    *error = file + " has records schema version " + std::to_string(version) + ", newer than this program's " +
             std::to_string(kSchemaVersion) + ": use a newer qz380test";
  } else {
    return store;
  }
  return nullptr;
}

std::unique_ptr<SqlStore> SqlStore::OpenServer(const ServerAddress& server, int connectTimeoutSeconds,
                                               std::string* error) {
  std::unique_ptr<SqlStore> store(new SqlStore(NewConnectionName(), Dialect::Postgres));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), store->connection_);
    // The driver quotes these into libpq's connection string. No password is
    // set: libpq takes it from PGPASSWORD or ~/.pgpass.
    db.setHostName(QString::fromStdString(server.host));
    if (server.port != 0) db.setPort(server.port);
    db.setUserName(QString::fromStdString(server.user));
    db.setDatabaseName(QString::fromStdString(server.database));
    // Over TCP a server or network that goes silent is noticed in seconds: a
    // probe after 5 s idle, every 2 s, three unanswered end the connection;
    // data unacknowledged for 10 s ends it too.
    QString options = QStringLiteral(
                          "connect_timeout=%1;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
                          "keepalives_count=3;tcp_user_timeout=10000")
                          .arg(connectTimeoutSeconds);
    if (!server.sslMode.empty()) options += QStringLiteral(";sslmode=") + QString::fromStdString(server.sslMode);
    db.setConnectOptions(options);
    if (!db.open()) {
      *error = "cannot reach the records server " + server.Describe() + ": " +
               db.lastError().databaseText().trimmed().toStdString();
      return nullptr;  // db goes first, then the store removes the connection
    }
    // The server's notices ("relation ... already exists, skipping") would go
    // to standard error. A statement that waits for another session's lock,
    // or runs too long, is cancelled by the server.
    QSqlQuery settings(db);
    for (const QString& set : {QStringLiteral("SET client_min_messages TO warning"),
                               QStringLiteral("SET statement_timeout = %1").arg(kStatementTimeoutMs),
                               QStringLiteral("SET lock_timeout = %1").arg(kLockTimeoutMs)}) {
      if (!settings.exec(set)) {
        *error = "cannot set up the connection to the records server " + server.Describe() + ": " +
                 settings.lastError().databaseText().trimmed().toStdString();
        return nullptr;
      }
    }
  }
  return Finish(std::move(store), error, nullptr);
}

std::unique_ptr<SqlStore> SqlStore::Finish(std::unique_ptr<SqlStore> store, std::string* error, StoreFault* fault) {
  bool migrated;
  QSqlError failure;
  {
    QSqlDatabase db = store->Db();  // released before the store would remove the connection
    migrated = Migrate(db, store->dialect_, kSchemaVersion, error, &failure);
  }
  if (!migrated && fault != nullptr) *fault = FaultOf(failure, store->dialect_);
  return migrated ? std::move(store) : nullptr;
}

SqlStore::~SqlStore() {
  Db().close();
  QSqlDatabase::removeDatabase(connection_);
}

bool SqlStore::Fail(const QSqlError& failure, const std::string& what, std::string* error) {
  fault_ = FaultOf(failure, dialect_);
  *error = what + ": " + failure.text().toStdString();
  return false;
}

bool SqlStore::Run(QSqlQuery& query, const QVariantList& values, const char* what, std::string* error) {
  for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
  return query.exec() || Fail(query.lastError(), what, error);
}

int SqlStore::Socket() const { return dialect_ == Dialect::Postgres ? PostgresSocket(Db().driver()->handle()) : -1; }

bool SqlStore::WriteRows(QSqlDatabase& db, const std::vector<UnitRecord>& records, bool queue, std::string* error,
                         std::vector<std::string>* heldElsewhere) {
  const Runner run = [this, error](QSqlQuery& q, const QVariantList& v, const char* what) {
    return Run(q, v, what, error);
  };
  QSqlQuery unit(db);
  unit.prepare(UpsertUnitSql());
  std::vector<std::unique_ptr<ListWriter>> lists;
  ForEachListTable([&](const auto& table) { lists.push_back(std::make_unique<ListWriter>(db, table, run)); });
  QSqlQuery outbox(db);
  if (queue) {
    outbox.prepare(
        QStringLiteral("INSERT INTO outbox (unit_id, revision) VALUES (?, 1)"
                       " ON CONFLICT (unit_id) DO UPDATE SET revision = outbox.revision + 1"));
  }
  for (const UnitRecord& record : records) {
    QVariantList values;
    for (const UnitField& f : UnitFields()) values << f.get(record);
    if (!run(unit, values, "cannot write a record")) return false;
    if (unit.numRowsAffected() == 0) {  // the id is another station's
      if (heldElsewhere != nullptr) heldElsewhere->push_back(record.id);
      continue;
    }
    for (auto& list : lists) {
      if (!list->Write(record)) return false;
    }
    if (queue && !run(outbox, {QString::fromStdString(record.id)}, "cannot queue a record for the server")) {
      return false;
    }
  }
  return true;
}

bool SqlStore::Write(const std::vector<UnitRecord>& records, bool queue, std::string* error,
                     std::vector<std::string>* heldElsewhere) {
  fault_ = StoreFault::None;
  QSqlDatabase db = Db();
  SqlTransaction transaction(db, dialect_ == Dialect::Sqlite);
  if (!transaction.Begun(error)) return Fail(transaction.Failure(), "cannot begin a transaction", error);
  std::vector<std::string> held;
  if (!WriteRows(db, records, queue, error, &held)) return false;
  if (!transaction.Commit(error)) return Fail(transaction.Failure(), "cannot commit", error);
  if (heldElsewhere != nullptr) *heldElsewhere = std::move(held);
  return true;
}

bool SqlStore::ReadUnits(const QString& condition, const QVariantList& values, const QString& order,
                         std::vector<UnitRecord>* out, std::string* error) {
  const Runner run = [this, error](QSqlQuery& q, const QVariantList& v, const char* what) {
    return Run(q, v, what, error);
  };
  QSqlDatabase db = Db();
  QStringList columns;
  for (const UnitField& f : UnitFields()) columns << QLatin1String(f.column);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(
      QStringLiteral("SELECT %1 FROM units WHERE %2 %3").arg(columns.join(QStringLiteral(", ")), condition, order));
  if (!run(query, values, "cannot read records")) return false;
  std::vector<UnitRecord> records;
  while (query.next()) {
    UnitRecord record;
    for (int i = 0; i < static_cast<int>(UnitFields().size()); ++i) {
      if (UnitFields()[static_cast<std::size_t>(i)].set)
        UnitFields()[static_cast<std::size_t>(i)].set(record, query.value(i));
    }
    records.push_back(std::move(record));
  }
  std::map<std::string, UnitRecord*> byId;
  for (UnitRecord& record : records) byId[record.id] = &record;
  const QString units = QStringLiteral("SELECT id FROM units WHERE %1 %2").arg(condition, order);
  bool ok = true;
  ForEachListTable([&](const auto& table) { ok = ok && ReadList(db, table, units, values, byId, run); });
  if (!ok) return false;
  *out = std::move(records);
  return true;
}

bool SqlStore::Query(const RecordFilter& filter, std::vector<UnitRecord>* out, std::string* error) {
  fault_ = StoreFault::None;
  QStringList conditions = {QStringLiteral("1 = 1")};
  QVariantList values;
  if (!filter.imeiContains.empty()) {
    QString pattern = QString::fromStdString(filter.imeiContains);
    pattern.replace(QLatin1Char('!'), QLatin1String("!!"));
    pattern.replace(QLatin1Char('%'), QLatin1String("!%"));
    pattern.replace(QLatin1Char('_'), QLatin1String("!_"));
    conditions << QStringLiteral("imei LIKE ? ESCAPE '!'");
    values << QLatin1Char('%') + pattern + QLatin1Char('%');
  }
  if (!filter.fromUtc.empty()) {
    conditions << QStringLiteral("started_at >= ?");
    values << QString::fromStdString(filter.fromUtc);
  }
  if (!filter.beforeUtc.empty()) {
    conditions << QStringLiteral("started_at < ?");
    values << QString::fromStdString(filter.beforeUtc);
  }
  QString order = filter.newestFirst ? QStringLiteral("ORDER BY started_at DESC, id DESC")
                                     : QStringLiteral("ORDER BY started_at, id");
  if (filter.limit > 0) {
    order += QStringLiteral(" LIMIT ?");
    values << filter.limit;
  }
  return ReadUnits(conditions.join(QStringLiteral(" AND ")), values, order, out, error);
}

bool SqlStore::LastPass(const std::string& imei, const std::string& excludeId, std::optional<PassRecord>* out,
                        std::string* error) {
  fault_ = StoreFault::None;
  QSqlQuery query(Db());
  query.prepare(
      QStringLiteral("SELECT started_at, station FROM units WHERE imei = ? AND verdict = ? AND id <> ?"
                     " ORDER BY started_at DESC LIMIT 1"));
  if (!Run(query, {QString::fromStdString(imei), QLatin1String(kPass), QString::fromStdString(excludeId)},
           "cannot look up earlier passes", error)) {
    return false;
  }
  out->reset();
  if (query.next())
    out->emplace(PassRecord{query.value(0).toString().toStdString(), query.value(1).toString().toStdString()});
  return true;
}

bool SqlStore::Outbox(int max, std::vector<UnitRecord>* records, std::vector<OutboxEntry>* entries,
                      std::string* error) {
  fault_ = StoreFault::None;
  QSqlQuery query(Db());
  query.prepare(QStringLiteral("SELECT unit_id, revision FROM outbox ORDER BY rowid LIMIT ?"));
  if (!Run(query, {max}, "cannot read the outbox", error)) return false;
  entries->clear();
  while (query.next()) entries->push_back({query.value(0).toString().toStdString(), query.value(1).toLongLong()});
  return ReadUnits(QStringLiteral("id IN (SELECT unit_id FROM outbox ORDER BY rowid LIMIT ?)"), {max}, QString(),
                   records, error);
}

bool SqlStore::OutboxSize(int* count, std::string* error) {
  fault_ = StoreFault::None;
  QSqlQuery query(Db());
  if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox"))) {
    return Fail(query.lastError(), "cannot read the outbox", error);
  }
  *count = query.next() ? query.value(0).toInt() : 0;
  return true;
}

bool SqlStore::Taken(const std::vector<OutboxEntry>& entries, std::string* error) {
  fault_ = StoreFault::None;
  QSqlDatabase db = Db();
  SqlTransaction transaction(db, true);
  if (!transaction.Begun(error)) return Fail(transaction.Failure(), "cannot begin a transaction", error);
  QSqlQuery remove(db);
  remove.prepare(QStringLiteral("DELETE FROM outbox WHERE unit_id = ? AND revision = ?"));
  for (const OutboxEntry& entry : entries) {
    if (!Run(remove, {QString::fromStdString(entry.id), entry.revision}, "cannot update the outbox", error))
      return false;
  }
  if (!transaction.Commit(error)) return Fail(transaction.Failure(), "cannot commit", error);
  return true;
}

bool SqlStore::Rename(const std::string& from, const std::string& to, std::string* error) {
  fault_ = StoreFault::None;
  QSqlDatabase db = Db();
  SqlTransaction transaction(db, dialect_ == Dialect::Sqlite);
  if (!transaction.Begun(error)) return Fail(transaction.Failure(), "cannot begin a transaction", error);
  std::vector<UnitRecord> found;
  if (!ReadUnits(QStringLiteral("id = ?"), {QString::fromStdString(from)}, QString(), &found, error)) return false;
  QSqlQuery queued(db);
  queued.prepare(QStringLiteral("SELECT 1 FROM outbox WHERE unit_id = ?"));
  if (!Run(queued, {QString::fromStdString(from)}, "cannot read the outbox", error)) return false;
  const bool wasQueued = queued.next();
  queued.finish();
  for (UnitRecord& record : found) record.id = to;
  if (!WriteRows(db, found, wasQueued, error, nullptr)) return false;
  QStringList tables = {QStringLiteral("outbox")};
  ForEachListTable([&](const auto& table) { tables << QLatin1String(table.table); });
  QSqlQuery remove(db);
  for (const QString& table : tables) {
    remove.prepare(QStringLiteral("DELETE FROM %1 WHERE unit_id = ?").arg(table));
    if (!Run(remove, {QString::fromStdString(from)}, "cannot move a record", error)) return false;
  }
  remove.prepare(QStringLiteral("DELETE FROM units WHERE id = ?"));
  if (!Run(remove, {QString::fromStdString(from)}, "cannot move a record", error)) return false;
  if (!transaction.Commit(error)) return Fail(transaction.Failure(), "cannot commit", error);
  return true;
}

}  // namespace records
