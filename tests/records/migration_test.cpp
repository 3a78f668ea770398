// The schema's forward migrations, on both databases.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <thread>

#include "records/schema.h"
#include "records/sql_store.h"
#include "tests/records/records_fixture.h"

namespace {

using records::Dialect;

// A raw connection to the fixture's database, beside the store's own.
class Migration : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    db_ = GetParam() == Backend::Sqlite ? QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"))
                                        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw"));
    if (GetParam() == Backend::Sqlite) {
      db_.setDatabaseName(QString::fromStdString(folder_ / "records.sqlite"));
    } else {
      db_.setHostName(QString::fromStdString(server_->Folder()));
      db_.setPort(TestPostgres::kPort);
      db_.setUserName(QString::fromLatin1(TestPostgres::kUser));
      db_.setDatabaseName(QStringLiteral("postgres"));
    }
    ASSERT_TRUE(db_.open()) << db_.lastError().text().toStdString();
  }
  void TearDown() override {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  }

  Dialect dialect() const { return GetParam() == Backend::Sqlite ? Dialect::Sqlite : Dialect::Postgres; }
  bool Exec(const QString& sql) {
    QSqlQuery query(db_);
    const bool ok = query.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return ok;
  }
  bool HasIndex(const char* name) {
    QSqlQuery query(db_);
    query.prepare(GetParam() == Backend::Sqlite
                      ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?")
                      : QStringLiteral("SELECT indexname FROM pg_indexes WHERE indexname = ?"));
    query.addBindValue(QString::fromLatin1(name));
    return query.exec() && query.next();
  }

  QSqlDatabase db_;
};

TEST_P(Migration, AVersionOneDatabaseKeepsItsRecordsWhenBroughtForward) {
  std::string error;
  ASSERT_TRUE(records::Migrate(db_, dialect(), 1, &error)) << error;
  EXPECT_EQ(records::SchemaVersion(db_), 1);
  EXPECT_FALSE(HasIndex("units_started_at"));
  // A unit as the first version wrote it.
  ASSERT_TRUE(Exec(QStringLiteral(
      "INSERT INTO units VALUES ('u1', '2026-11-01T08:00:00Z', '2026-11-01T08:10:00Z', 'stop', 'station-1', '',"
      " 'COM3', '', '354043051234567', '354043051234567', 'match', 'pass', '', 'FW:QZ381 V2.01', '', '', 'SiRF',"
      " 41, '3D', 6, 38, 0, 0)")));
  ASSERT_TRUE(Exec(
      QStringLiteral("INSERT INTO unit_labels VALUES ('u1', 0, '2026-11-01T08:01:00Z', '354043051234567', 'match')")));

  auto store = Open();  // brings it to the current version
  ASSERT_TRUE(store);
  EXPECT_EQ(records::SchemaVersion(db_), records::kSchemaVersion);
  EXPECT_TRUE(HasIndex("units_started_at"));
  EXPECT_TRUE(HasIndex("units_imei_verdict"));
  EXPECT_EQ(db_.tables().contains(QStringLiteral("outbox")), GetParam() == Backend::Sqlite);  // the station's only
  std::vector<records::UnitRecord> found;
  ASSERT_TRUE(store->Query({}, &found, &error)) << error;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].firmwareVersion, "FW:QZ381 V2.01");
  EXPECT_EQ(found[0].ttffSeconds, 41);
  ASSERT_EQ(found[0].labels.size(), 1u);
  EXPECT_TRUE(found[0].labels[0].matched);
}

TEST_P(Migration, AFailedStepChangesNothing) {
  std::string error;
  ASSERT_TRUE(records::Migrate(db_, dialect(), 1, &error)) << error;
  // Something in the way of step 2's first index.
  ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE units_started_at (x INTEGER)")));
  EXPECT_FALSE(records::Migrate(db_, dialect(), 2, &error));
  EXPECT_NE(error.find("step 2"), std::string::npos) << error;
  EXPECT_EQ(records::SchemaVersion(db_), 1);
  EXPECT_FALSE(HasIndex("units_imei_verdict"));
}

TEST_P(Migration, ANewerDatabaseIsRefusedUntouched) {
  std::string error;
  ASSERT_TRUE(records::Migrate(db_, dialect(), records::kSchemaVersion, &error)) << error;
  ASSERT_TRUE(Exec(QStringLiteral("UPDATE schema_version SET version = 99")));
  EXPECT_FALSE(TryOpen(&error));
  EXPECT_NE(error.find("schema version 99, newer"), std::string::npos) << error;
  EXPECT_EQ(records::SchemaVersion(db_), 99);
}

TEST_P(Migration, StationsCreatingTheTablesAtOnceTakeTurns) {
  // Several connections open the empty database at the same moment; each
  // must find the tables made exactly once.
  std::vector<std::thread> stations;
  std::atomic<int> opened{0};
  for (int i = 0; i < 4; ++i) {
    stations.emplace_back([&] {
      if (Open()) ++opened;
    });
  }
  for (std::thread& t : stations) t.join();
  EXPECT_EQ(opened, 4);
  EXPECT_EQ(records::SchemaVersion(db_), records::kSchemaVersion);
}

INSTANTIATE_TEST_SUITE_P(Databases, Migration, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
