#include "records/sql_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>

#include "records/record_fields.h"
#include "records/sql_transaction.h"

namespace records {
namespace {

QString NewConnectionName() {
  static std::atomic<int> count{0};
  return QStringLiteral("qz-records-%1").arg(++count);
}

bool Fail(const QSqlQuery& query, const char* what, std::string* error) {
  *error = std::string(what) + ": " + query.lastError().text().toStdString();
  return false;
}

bool Run(QSqlQuery& query, const QVariantList& values, const char* what, std::string* error) {
  for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
  return query.exec() || Fail(query, what, error);
}

QString Placeholders(int count) {
  QStringList marks;
  for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

// The statement that writes a record's own items, replacing an older version.
QString UpsertUnitSql() {
  QStringList columns, updates;
  for (const UnitField& f : UnitFields()) {
    columns << QLatin1String(f.column);
    if (QLatin1String(f.column) != QLatin1String("id")) {
      updates << QStringLiteral("%1 = excluded.%1").arg(QLatin1String(f.column));
    }
  }
  return QStringLiteral("INSERT INTO units (%1) VALUES (%2) ON CONFLICT (id) DO UPDATE SET %3")
      .arg(columns.join(QStringLiteral(", ")), Placeholders(static_cast<int>(columns.size())),
           updates.join(QStringLiteral(", ")));
}

// Writes one of a record's lists: its old rows go, the current ones come.
class ListWriter {
 public:
  template <typename Item>
  ListWriter(QSqlDatabase& db, const ListTable<Item>& table) : remove_(db), insert_(db) {
    QStringList columns = {QStringLiteral("unit_id"), QStringLiteral("seq")};
    for (const auto& f : table.fields) columns << QLatin1String(f.column);
    remove_.prepare(QStringLiteral("DELETE FROM %1 WHERE unit_id = ?").arg(QLatin1String(table.table)));
    insert_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(QLatin1String(table.table), columns.join(QStringLiteral(", ")),
                             Placeholders(static_cast<int>(columns.size()))));
    write_ = [&table, this](const UnitRecord& record, std::string* error) {
      if (!Run(remove_, {QString::fromStdString(record.id)}, "cannot replace a record's list", error)) return false;
      int seq = 0;
      for (const Item& item : record.*table.list) {
        QVariantList values = {QString::fromStdString(record.id), seq++};
        for (const auto& f : table.fields) values << f.get(item);
        if (!Run(insert_, values, "cannot write a record's list", error)) return false;
      }
      return true;
    };
  }
  bool Write(const UnitRecord& record, std::string* error) { return write_(record, error); }

 private:
  QSqlQuery remove_;
  QSqlQuery insert_;
  std::function<bool(const UnitRecord&, std::string*)> write_;
};

// Reads the rows of one list for the units the condition selects into them.
template <typename Item>
bool ReadList(QSqlDatabase& db, const ListTable<Item>& table, const QString& units, const QVariantList& values,
              std::map<std::string, UnitRecord*>& byId, std::string* error) {
  QStringList columns = {QStringLiteral("unit_id")};
  for (const auto& f : table.fields) columns << QLatin1String(f.column);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE unit_id IN (%3) ORDER BY unit_id, seq")
                    .arg(columns.join(QStringLiteral(", ")), QLatin1String(table.table), units));
  if (!Run(query, values, "cannot read a record's list", error)) return false;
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

std::unique_ptr<SqlStore> SqlStore::OpenFile(const std::string& file, std::string* error) {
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
    // The write-ahead log lets readers in while a record is written and keeps
    // each commit to one synchronised append.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
  return Finish(std::move(store), error);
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
    QString options = QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds);
    if (!server.sslMode.empty()) options += QStringLiteral(";sslmode=") + QString::fromStdString(server.sslMode);
    db.setConnectOptions(options);
    if (!db.open()) {
      *error = "cannot reach the records server " + server.Describe() + ": " +
               db.lastError().databaseText().trimmed().toStdString();
      return nullptr;  // db goes first, then the store removes the connection
    }
    // The server's notices ("relation ... already exists, skipping") would go to standard error.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
  }
  return Finish(std::move(store), error);
}

std::unique_ptr<SqlStore> SqlStore::Finish(std::unique_ptr<SqlStore> store, std::string* error) {
  bool migrated;
  {
    QSqlDatabase db = store->Db();  // released before the store would remove the connection
    migrated = Migrate(db, store->dialect_, kSchemaVersion, error);
  }
  return migrated ? std::move(store) : nullptr;
}

SqlStore::~SqlStore() {
  Db().close();
  QSqlDatabase::removeDatabase(connection_);
}

bool SqlStore::Write(const std::vector<UnitRecord>& records, bool queue, std::string* error) {
  QSqlDatabase db = Db();
  SqlTransaction transaction(db, dialect_ == Dialect::Sqlite);
  if (!transaction.Begun(error)) return false;
  QSqlQuery unit(db);
  unit.prepare(UpsertUnitSql());
  std::vector<std::unique_ptr<ListWriter>> lists;
  ForEachListTable([&](const auto& table) { lists.push_back(std::make_unique<ListWriter>(db, table)); });
  QSqlQuery outbox(db);
  if (queue) {
    outbox.prepare(
        QStringLiteral("INSERT INTO outbox (unit_id, revision) VALUES (?, 1)"
                       " ON CONFLICT (unit_id) DO UPDATE SET revision = outbox.revision + 1"));
  }
  for (const UnitRecord& record : records) {
    QVariantList values;
    for (const UnitField& f : UnitFields()) values << f.get(record);
    if (!Run(unit, values, "cannot write a record", error)) return false;
    for (auto& list : lists) {
      if (!list->Write(record, error)) return false;
    }
    if (queue && !Run(outbox, {QString::fromStdString(record.id)}, "cannot queue a record for the server", error)) {
      return false;
    }
  }
  return transaction.Commit(error);
}

bool SqlStore::ReadUnits(const QString& condition, const QVariantList& values, const QString& order,
                         std::vector<UnitRecord>* out, std::string* error) {
  QSqlDatabase db = Db();
  QStringList columns;
  for (const UnitField& f : UnitFields()) columns << QLatin1String(f.column);
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(
      QStringLiteral("SELECT %1 FROM units WHERE %2 %3").arg(columns.join(QStringLiteral(", ")), condition, order));
  if (!Run(query, values, "cannot read records", error)) return false;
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
  ForEachListTable([&](const auto& table) { ok = ok && ReadList(db, table, units, values, byId, error); });
  if (!ok) return false;
  *out = std::move(records);
  return true;
}

bool SqlStore::Query(const RecordFilter& filter, std::vector<UnitRecord>* out, std::string* error) {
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
  QSqlQuery query(Db());
  query.prepare(QStringLiteral("SELECT unit_id, revision FROM outbox ORDER BY rowid LIMIT ?"));
  if (!Run(query, {max}, "cannot read the outbox", error)) return false;
  entries->clear();
  while (query.next()) entries->push_back({query.value(0).toString().toStdString(), query.value(1).toLongLong()});
  return ReadUnits(QStringLiteral("id IN (SELECT unit_id FROM outbox ORDER BY rowid LIMIT ?)"), {max}, QString(),
                   records, error);
}

bool SqlStore::OutboxSize(int* count, std::string* error) {
  QSqlQuery query(Db());
  if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox"))) return Fail(query, "cannot read the outbox", error);
  *count = query.next() ? query.value(0).toInt() : 0;
  return true;
}

bool SqlStore::Taken(const std::vector<OutboxEntry>& entries, std::string* error) {
  QSqlDatabase db = Db();
  SqlTransaction transaction(db, true);
  if (!transaction.Begun(error)) return false;
  QSqlQuery remove(db);
  remove.prepare(QStringLiteral("DELETE FROM outbox WHERE unit_id = ? AND revision = ?"));
  for (const OutboxEntry& entry : entries) {
    if (!Run(remove, {QString::fromStdString(entry.id), entry.revision}, "cannot update the outbox", error))
      return false;
  }
  return transaction.Commit(error);
}

}  // namespace records
