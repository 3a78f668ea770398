// The records' worker: the station's file, the outbox and the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

#include "records/records_service.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"
#include "tests/support/child_process.h"

namespace {

using records::RecordsService;
using records::ServiceOptions;
using records::ServiceStatus;
using records::UnitRecord;

constexpr int kWaitMs = 30000;
constexpr std::chrono::milliseconds kRetry{200};

using Kind = records::Notice::Kind;

// What a service told.
struct Reports {
  std::mutex lock;
  std::vector<records::Notice> notices;
  RecordsService::Report Sink() {
    return [this](const records::Notice& notice) {
      std::lock_guard guard(lock);
      notices.push_back(notice);
    };
  }
  // The texts, and the kinds, in order.
  std::vector<std::string> Taken() {
    std::lock_guard guard(lock);
    std::vector<std::string> texts;
    for (const records::Notice& n : notices) {
      if (!n.text.empty()) texts.push_back(n.text);
    }
    return texts;
  }
  std::vector<Kind> Kinds() {
    std::lock_guard guard(lock);
    std::vector<Kind> kinds;
    for (const records::Notice& n : notices) kinds.push_back(n.kind);
    return kinds;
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
  EXPECT_EQ(reports.Kinds(), (std::vector<Kind>{Kind::FileFails, Kind::FileStores}))
      << "the caption's problem, then its end";
  EXPECT_EQ(service.Unstored(), 0);
}

// A station file that is no database, or a damaged one, is renamed beside
// itself with the date and time, its bytes kept, and a new one takes the records.
TEST(RecordsService, ADamagedStationFileIsSetAsideAndANewOneBegun) {
  const struct {
    const char* legend;
    std::function<void(const std::string& file)> make;
  } cases[] = {
      {"no database at all, found as it opens",
       [](const std::string& file) { std::ofstream(file) << "a list of IMEIs, not a database"; }},
      {"a database whose pages after the first are overwritten, found as it is written",
       [](const std::string& file) {
         {
           std::string error;
           auto store = records::SqlStore::OpenFile(file, &error);
           ASSERT_TRUE(store && store->Write({SampleRecord(1), SampleRecord(2)}, false, &error)) << error;
         }
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(4096);
         const std::string junk(static_cast<std::size_t>(std::filesystem::file_size(file)) - 4096, '\xff');
         bytes.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    TempFolder folder;
    const std::string file = folder / "records.sqlite";
    c.make(file);
    const std::string before = ReadWholeFile(file);
    Reports reports;
    RecordsService service({{file, std::nullopt}}, reports.Sink());
    const UnitRecord unit = SampleRecord(7);
    service.Write(unit);
    const records::QueryAnswer answer = QueryService(service);
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(Ids(answer.records), std::set<std::string>{unit.id});
    EXPECT_TRUE(service.Stop(kWaitMs));

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("records.damaged-") && name.ends_with(".sqlite")) aside.push_back(entry.path().string());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadWholeFile(aside[0]) == before) << "the damaged file's bytes, whole";
    ASSERT_EQ(reports.Kinds().front(), Kind::SetAside);
    const std::string said = reports.Taken().front();
    EXPECT_NE(said.find(file + " is damaged ("), std::string::npos) << said;
    EXPECT_NE(said.find("set aside as " + aside[0] + " and a new one begun"), std::string::npos) << said;
  }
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
    EXPECT_EQ(service.Unstored(), 2);
  }
  const std::vector<std::string> texts = reports.Taken();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("2 records could not be stored in " + folder / "data/records.sqlite" + " and are lost"),
            std::string::npos)
      << texts[1];
}

// A station with a server: the file in a temporary folder, the server the test's own.
class WithServer : public testing::Test {
 protected:
  void SetUp() override {
    server_ = StartTestPostgres();
    ASSERT_TRUE(server_->Ready());
  }
  // The end waits a second for the server: these tests end with records waiting on purpose.
  ServiceOptions Options(const std::string& file = "records.sqlite") {
    ServiceOptions options{{folder_ / file, server_->Address()}, kRetry, 5};
    options.endWait = std::chrono::seconds(1);
    return options;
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

// A server that takes a connection but answers nothing in time, a table
// another session holds locked or a server whose processes are stopped,
// holds up neither the station's file, nor the reads (the file answers
// after a second), nor the end (the server is given its 5 s, a call that
// still waits then is broken off). What waits goes at the next run, once each.
TEST_F(WithServer, AStalledServerHoldsUpNeitherTheFileNorTheReadsNorTheEnd) {
  const ServerStalls stalls(*server_);
  int run = 0;
  for (const auto& c : stalls.All()) {
    SCOPED_TRACE(c.legend);
    const std::string file = "stalled-" + std::to_string(++run) + ".sqlite";
    ServiceOptions options = Options(file);
    options.endWait = ServiceOptions().endWait;
    Reports reports;
    std::set<std::string> ids;
    std::optional<RecordsService> service(std::in_place, options, reports.Sink());
    ASSERT_TRUE(WaitForStatus(
                    *service, [](const ServiceStatus& s) { return s.serverReachable; }, kWaitMs)
                    .serverReachable);
    c.begin();
    for (int i = 0; i < 5; ++i) {
      UnitRecord r = SampleRecord(i);
      ids.insert(r.id);
      service->Write(r);
    }
    const auto asked = std::chrono::steady_clock::now();
    const records::QueryAnswer answer = QueryService(*service);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(4)) << "the file answers after about 1 s";
    EXPECT_TRUE(answer.stationOnly);
    EXPECT_EQ(Ids(answer.records), ids);
    // The "passed before" look-up likewise.
    auto pass = std::make_shared<std::promise<std::optional<records::PassRecord>>>();
    auto passed = pass->get_future();
    const auto lookedUp = std::chrono::steady_clock::now();
    service->LastPass(SampleRecord(1).imei, "", [pass](std::optional<records::PassRecord> p) { pass->set_value(p); });
    ASSERT_EQ(passed.wait_for(std::chrono::seconds(kWaitMs / 1000)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - lookedUp, std::chrono::seconds(4));
    const std::optional<records::PassRecord> found = passed.get();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->station, "station-3");
    EXPECT_EQ(WaitForStatus(
                  *service, [](const ServiceStatus& s) { return s.waiting == 5; }, kWaitMs)
                  .waiting,
              5);

    const auto ending = std::chrono::steady_clock::now();
    EXPECT_TRUE(service->Stop(kWaitMs));
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(10)) << "5 s, and the call broken off";
    EXPECT_EQ(service->Unstored(), 0);
    service.reset();
    const std::vector<std::string> texts = reports.Taken();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Records: 5 records wait in " + folder_ / file + " for the records server " +
                                server_->Address().Describe() + "; they go there at the next run");
    for (const std::string& text : texts) EXPECT_EQ(text.find("lost"), std::string::npos) << text;

    c.end();
    RecordsService next(Options(file), reports.Sink());
    EXPECT_TRUE(Stored(WaitForStatus(next, Stored, kWaitMs)));
    EXPECT_TRUE(next.Stop(kWaitMs));
    const std::vector<UnitRecord> sent = OnServer(*server_);
    EXPECT_EQ(sent.size(), 5u * static_cast<std::size_t>(run)) << "each once, none under another id";
    std::set<std::string> onServer = Ids(sent);
    EXPECT_TRUE(std::includes(onServer.begin(), onServer.end(), ids.begin(), ids.end()));
  }
}

// A record whose id another station's record holds on the server is stored
// under a new id, with a red line, and so is every later version of it; the
// other station's record stays as it was.
TEST_F(WithServer, ARecordIdAnotherStationHoldsIsStoredUnderANewId) {
  const UnitRecord theirs = SampleRecord(1, "station-1");
  {
    std::string error;
    auto store = records::SqlStore::OpenServer(server_->Address(), 5, &error);
    ASSERT_TRUE(store && store->Write({theirs}, false, &error)) << error;
  }
  RecordsService service(Options(), reports_.Sink());
  UnitRecord ours = SampleRecord(2, "station-3");
  ours.id = theirs.id;
  service.Write(ours);
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  ours.verdict = records::kFail;  // a later version, as after an update
  service.Write(ours);
  EXPECT_TRUE(Stored(WaitForStatus(service, Stored, kWaitMs)));
  EXPECT_TRUE(service.Stop(kWaitMs));

  const std::vector<UnitRecord> sent = OnServer(*server_);
  ASSERT_EQ(sent.size(), 2u);
  const UnitRecord& kept = sent[0].id == theirs.id ? sent[0] : sent[1];
  const UnitRecord& moved = sent[0].id == theirs.id ? sent[1] : sent[0];
  EXPECT_EQ(kept, theirs);
  UnitRecord expected = ours;
  expected.id = moved.id;
  EXPECT_EQ(moved, expected) << "its latest version, under its new id";
  EXPECT_NE(moved.id, theirs.id);
  ASSERT_EQ(reports_.Taken().size(), 1u);
  EXPECT_EQ(reports_.Taken()[0], "Records: the record id " + theirs.id +
                                     " is another station's on the records server; this unit's record is stored as " +
                                     moved.id);
  std::string error;
  std::vector<UnitRecord> local;
  auto file = records::SqlStore::OpenFileToRead(folder_ / "records.sqlite", &error);
  ASSERT_TRUE(file && file->Query({}, &local, &error)) << error;
  EXPECT_EQ(Ids(local), std::set<std::string>{moved.id}) << "the station's file holds it under its new id only";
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
    ASSERT_EQ(reports_.Taken().size(), 2u);
    EXPECT_NE(reports_.Taken()[0].find("password"), std::string::npos) << reports_.Taken()[0];
    EXPECT_NE(reports_.Taken()[1].find("1 record waits in"), std::string::npos) << reports_.Taken()[1];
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
