// The records' worker: the station's file, the outbox and the server.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>

#include "records/records_service.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"

namespace {

using records::RecordsService;
using records::ServiceOptions;
using records::ServiceStatus;
using records::UnitRecord;

constexpr int kWaitMs = 30000;
constexpr std::chrono::milliseconds kRetry{200};

// The failure reports a service made.
struct Reports {
  std::mutex lock;
  std::vector<std::string> texts;
  RecordsService::Report Sink() {
    return [this](const std::string& text) {
      std::lock_guard guard(lock);
      texts.push_back(text);
    };
  }
  std::vector<std::string> Taken() {
    std::lock_guard guard(lock);
    return texts;
  }
};

bool Stored(const ServiceStatus& s) { return s.unwritten == 0 && s.waiting == 0; }

// What the server holds, read through a store of the test's own.
std::vector<UnitRecord> OnServer(const TestPostgres& server) {
  std::string error;
  auto store = records::SqlStore::OpenServer(server.Address(), 5, &error);
  std::vector<UnitRecord> found;
  EXPECT_TRUE(store && store->Query({}, &found, &error)) << error;
  return found;
}

std::set<std::string> Ids(const std::vector<UnitRecord>& records) {
  std::set<std::string> ids;
  for (const UnitRecord& r : records) ids.insert(r.id);
  return ids;
}

TEST(RecordsService, StoresInTheFileAndAnswersQueriesAfterTheWrites) {
  TempFolder folder;
  Reports reports;
  RecordsService service({{folder / "records.sqlite", std::nullopt}}, reports.Sink());
  std::set<std::string> written;
  for (int i = 0; i < 20; ++i) {
    UnitRecord r = SampleRecord(i);
    written.insert(r.id);
    service.Write(r);
  }
  const records::QueryAnswer answer = QueryService(service);  // queued after the writes: sees them all
  EXPECT_EQ(answer.error, "");
  EXPECT_FALSE(answer.stationOnly);
  EXPECT_EQ(Ids(answer.records), written);
  EXPECT_TRUE(service.Stop(kWaitMs));
  EXPECT_TRUE(reports.Taken().empty());
}

TEST(RecordsService, AFileThatCannotBeWrittenIsReportedOnceAndItsRecordsKept) {
  TempFolder folder;
  const std::string blocker = folder / "data";
  std::ofstream(blocker) << "a file where the records folder should be";
  Reports reports;
  ServiceOptions options{{blocker + "/qz380test/records.sqlite", std::nullopt}, kRetry};
  RecordsService service(options, reports.Sink());
  for (int i = 0; i < 3; ++i) service.Write(SampleRecord(i));
  EXPECT_EQ(WaitForStatus(
                service, [](const ServiceStatus& s) { return s.unwritten == 3; }, kWaitMs)
                .unwritten,
            3);
  std::this_thread::sleep_for(kRetry * 3);  // several retries, still failing
  ASSERT_EQ(reports.Taken().size(), 1u);
  EXPECT_NE(reports.Taken()[0].find(blocker), std::string::npos) << reports.Taken()[0];

  // Once the folder can be made, the kept records land without being asked.
  std::filesystem::remove(blocker);
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  EXPECT_EQ(QueryService(service).records.size(), 3u);
  EXPECT_TRUE(service.Stop(kWaitMs));
  EXPECT_EQ(reports.Taken().size(), 1u);
}

TEST(RecordsService, RecordsNoStoreTookAreReportedWhenTheWorkerEnds) {
  TempFolder folder;
  std::ofstream(folder / "data") << "in the way";
  Reports reports;
  {
    RecordsService service({{folder / "data/records.sqlite", std::nullopt}, kRetry}, reports.Sink());
    service.Write(SampleRecord(1));
    service.Write(SampleRecord(2));
    EXPECT_TRUE(service.Stop(kWaitMs));
  }
  const std::vector<std::string> texts = reports.Taken();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("2 records could not be stored"), std::string::npos) << texts[1];
}

// A station with a server: the file in a temporary folder, the server the test's own.
class WithServer : public testing::Test {
 protected:
  void SetUp() override {
    server_ = StartTestPostgres();
    ASSERT_TRUE(server_->Ready());
  }
  ServiceOptions Options(const std::string& file = "records.sqlite") {
    return {{folder_ / file, server_->Address()}, kRetry, 5};
  }

  TempFolder folder_;
  std::unique_ptr<TestPostgres> server_;
  Reports reports_;
};

TEST_F(WithServer, RecordsWaitInTheOutboxWhileTheServerIsDownAndGoOnceEach) {
  ASSERT_TRUE(server_->Stop());
  RecordsService service(Options(), reports_.Sink());
  UnitRecord rewritten = SampleRecord(1);
  std::set<std::string> ids = {rewritten.id};
  service.Write(rewritten);
  for (int i = 2; i <= 5; ++i) {
    UnitRecord r = SampleRecord(i);
    ids.insert(r.id);
    service.Write(r);
  }
  rewritten.verdict = records::kFail;  // a later version while the first still waits
  rewritten.updates.push_back({"2026-12-01T10:09:00Z", "/srv/fw/bad.bin", 1, "", -201, "Update Failed", 1});
  service.Write(rewritten);

  const ServiceStatus waiting = WaitForStatus(
      service, [](const ServiceStatus& s) { return s.waiting == 5; }, kWaitMs);
  EXPECT_EQ(waiting.waiting, 5);
  EXPECT_FALSE(waiting.serverReachable);
  const records::QueryAnswer local = QueryService(service);
  EXPECT_TRUE(local.stationOnly);
  EXPECT_EQ(Ids(local.records), ids);

  ASSERT_TRUE(server_->Start());
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  const std::vector<UnitRecord> sent = OnServer(*server_);
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_EQ(Ids(sent), ids);
  for (const UnitRecord& r : sent) {
    if (r.id == rewritten.id) {
      EXPECT_EQ(r, rewritten);  // its latest version
    }
  }
  EXPECT_TRUE(service.Stop(kWaitMs));
  ASSERT_EQ(reports_.Taken().size(), 1u);  // the server that did not answer, once
  EXPECT_NE(reports_.Taken()[0].find("records are kept in"), std::string::npos) << reports_.Taken()[0];
}

TEST_F(WithServer, AServerRestartMidRunLosesAndDoublesNothing) {
  RecordsService service(Options(), reports_.Sink());
  std::set<std::string> ids;
  auto writeSome = [&](int from) {
    for (int i = from; i < from + 5; ++i) {
      UnitRecord r = SampleRecord(i);
      ids.insert(r.id);
      service.Write(r);
    }
  };
  writeSome(0);
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  ASSERT_TRUE(server_->Stop());
  writeSome(5);
  EXPECT_EQ(WaitForStatus(
                service, [](const ServiceStatus& s) { return s.waiting == 5; }, kWaitMs)
                .waiting,
            5);
  ASSERT_TRUE(server_->Start());
  writeSome(10);
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  const std::vector<UnitRecord> sent = OnServer(*server_);
  EXPECT_EQ(sent.size(), 15u);
  EXPECT_EQ(Ids(sent), ids);
  const records::QueryAnswer fromServer = QueryService(service);
  EXPECT_FALSE(fromServer.stationOnly);
  EXPECT_EQ(fromServer.records.size(), 15u);
  EXPECT_TRUE(service.Stop(kWaitMs));
  EXPECT_LE(reports_.Taken().size(), 1u);
}

TEST_F(WithServer, TheOutboxOutlivesTheTool) {
  ASSERT_TRUE(server_->Stop());
  std::set<std::string> ids;
  {
    RecordsService first(Options(), reports_.Sink());
    for (int i = 0; i < 4; ++i) {
      UnitRecord r = SampleRecord(i);
      ids.insert(r.id);
      first.Write(r);
    }
    EXPECT_TRUE(first.Stop(kWaitMs));  // ends with the records still waiting
  }
  ASSERT_TRUE(server_->Start());
  RecordsService second(Options(), reports_.Sink());
  UnitRecord own = SampleRecord(9);
  ids.insert(own.id);
  second.Write(own);
  EXPECT_TRUE(Stored(WaitForStatus(second, Stored, kWaitMs)));
  EXPECT_EQ(Ids(OnServer(*server_)), ids);
  EXPECT_EQ(OnServer(*server_).size(), 5u);
  EXPECT_TRUE(second.Stop(kWaitMs));
}

TEST_F(WithServer, PasswordsComeFromTheEnvironmentOrPgpassOnly) {
  unsetenv("PGPASSWORD");
  setenv("HOME", folder_.Path().c_str(), 1);
  {
    RecordsService service(Options("no-password.sqlite"), reports_.Sink());
    service.Write(SampleRecord(1));
    EXPECT_EQ(WaitForStatus(
                  service, [](const ServiceStatus& s) { return s.waiting == 1; }, kWaitMs)
                  .waiting,
              1);
    EXPECT_TRUE(service.Stop(kWaitMs));
    ASSERT_EQ(reports_.Taken().size(), 1u);
    EXPECT_NE(reports_.Taken()[0].find("password"), std::string::npos) << reports_.Taken()[0];
  }
  // ~/.pgpass, as libpq reads it: host (the socket folder), port, database, user, password.
  const std::string pgpass = folder_ / ".pgpass";
  std::ofstream(pgpass) << server_->Folder() << ":" << TestPostgres::kPort << ":postgres:" << TestPostgres::kUser << ":"
                        << TestPostgres::kPassword << "\n";
  std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  RecordsService service(Options("no-password.sqlite"), reports_.Sink());
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  EXPECT_TRUE(service.Stop(kWaitMs));
  EXPECT_EQ(OnServer(*server_).size(), 1u);
}

}  // namespace
