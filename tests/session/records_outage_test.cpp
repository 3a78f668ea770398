// The unit records of the window and of runs without one, when the records
// server stalls and when the station's file takes none.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>

#include "records/sql_store.h"
#include "res/resource_ids.h"
#include "tests/firmware/program_runner.h"
#include "tests/session/recorded_session.h"
#include "tests/support/qt_test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 30000;

// The service's status, waited for while the window's calls are served.
records::ServiceStatus StatusOf(records::RecordsService& service) {
  auto promise = std::make_shared<std::promise<records::ServiceStatus>>();
  std::future<records::ServiceStatus> status = promise->get_future();
  service.Status([promise](records::ServiceStatus s) { promise->set_value(s); });
  EXPECT_TRUE(WaitUntil([&] { return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kWaitMs));
  return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? status.get() : records::ServiceStatus{};
}

// Against a table another session holds locked, and against a server whose
// processes are stopped: three sessions in the window and three updates
// without one, then the window closed. All six records are in the station's
// file when the tool has ended, and reach the server once it answers, each once.
TEST_F(RecordedSessionTest, EveryRecordOutlastsAStalledServerAndReachesItOnce) {
  auto server = StartTestPostgres();
  ASSERT_TRUE(server->Ready());
  const ServerStalls stalls(*server);
  int run = 0;
  for (const auto& c : stalls.All()) {
    SCOPED_TRACE(c.legend);
    // The window and the runs without one share the station's file in this data folder.
    const std::string data = folder_ / ("data-" + std::to_string(++run));
    ASSERT_TRUE(std::filesystem::create_directory(data));
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string stationFile = data + "/qz380test/records.sqlite";
    std::ofstream(data + "/fw.bin") << std::string(4000, 'f');
    TearDown();
    OpenRecorded({}, server->Uri());
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(*records_.service).serverReachable; }, kWaitMs));
    c.begin();

    for (int session = 0; session < 3; ++session) {
      StartSession();
      Click(res::IDC_BTN_START);
      ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_BTN_START) == "Start"; }, 5000));
    }
    sim::SimTracker trackers[3];
    std::future<std::pair<int, std::string>> updates[3];
    const Clock::time_point updatesBegan = Clock::now();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(trackers[i].Start());
      updates[i] = std::async(std::launch::async, [&, port = trackers[i].DevicePath()] {
        std::string out, errors;
        const int code = RunInFolder(
            data, {Qz380testPath(), "--update-firmware", port, "fw.bin", "--records", server->Uri()}, &out, &errors);
        return std::make_pair(code, errors);
      });
    }
    for (auto& update : updates) {
      ASSERT_TRUE(WaitUntil(
          [&] { return update.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
      const auto [code, errors] = update.get();
      EXPECT_EQ(code, 0) << errors;
      // Its own record and those of the others, all in the one station file.
      EXPECT_NE(errors.find(" wait in " + stationFile + " for the records server " + server->Address().Describe() +
                            "; they go there at the next run"),
                std::string::npos)
          << errors;
      EXPECT_EQ(errors.find("lost"), std::string::npos) << errors;
    }
    EXPECT_LT(Clock::now() - updatesBegan, std::chrono::seconds(20)) << "each waits 5 s for the server, at most";

    // The tool closes as the program's window does.
    const Clock::time_point closing = Clock::now();
    dialog_.reset();
    records_.service->RequestStop();
    EXPECT_TRUE(TestUiCalls().WaitServing(*records_.service->Worker(), 15000));
    EXPECT_LT(Clock::now() - closing, std::chrono::seconds(10)) << "5 s for the server, then its call broken off";
    EXPECT_EQ(records_.service->Unstored(), 0);
    records_ = {};

    std::string error;
    std::vector<records::UnitRecord> stored;
    int waiting = 0;
    {
      auto file = records::SqlStore::OpenFileToRead(stationFile, &error);
      ASSERT_TRUE(file && file->Query({}, &stored, &error) && file->OutboxSize(&waiting, &error)) << error;
    }
    std::set<std::string> ids;
    int fromWindow = 0;
    for (const records::UnitRecord& r : stored) {
      ids.insert(r.id);
      if (r.station == "bench-1") ++fromWindow;
    }
    EXPECT_EQ(stored.size(), 6u);
    EXPECT_EQ(fromWindow, 3);
    EXPECT_EQ(waiting, 6);

    c.end();
    // The next run sends them.
    records::RecordsTarget target;
    ASSERT_TRUE(records::ParseRecordsTarget(server->Uri(), &target, &error)) << error;
    records::RecordsService next({target}, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(next).waiting == 0; }, kWaitMs));
    EXPECT_TRUE(next.Stop(kWaitMs));
    std::vector<records::UnitRecord> sent;
    auto onServer = records::SqlStore::OpenServer(server->Address(), 5, &error);
    ASSERT_TRUE(onServer && onServer->Query({}, &sent, &error)) << error;
    EXPECT_EQ(sent.size(), 6u * static_cast<std::size_t>(run)) << "each once, none under another id";
    std::set<std::string> sentIds;
    for (const records::UnitRecord& r : sent) sentIds.insert(r.id);
    EXPECT_TRUE(std::includes(sentIds.begin(), sentIds.end(), ids.begin(), ids.end()));
  }
  unsetenv("XDG_DATA_HOME");
}

// A station file that takes no records is a red line, and stays in the
// caption through the next session until a record is stored again.
TEST_F(RecordedSessionTest, AFileThatTakesNoRecordsStaysInTheCaptionUntilOneIsStored) {
  const std::string blocker = folder_ / "data";
  std::ofstream(blocker) << "a file where the records folder should be";
  OpenRecorded({}, blocker + "/records.sqlite");
  const QString problem = QStringLiteral("Records: cannot create the folder of %1/records.sqlite").arg(blocker.c_str());
  ASSERT_TRUE(LogHas(problem)) << Log().toStdString();
  EXPECT_TRUE(dialog_->windowTitle().contains(problem)) << dialog_->windowTitle().toStdString();
  StartSession();
  Click(res::IDC_BTN_START);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(*records_.service).unwritten == 1; }, kWaitMs)) << "the unit's record, kept";
  EXPECT_TRUE(dialog_->windowTitle().contains(problem)) << "after the next Start too";
  EXPECT_EQ(dialog_->windowTitle().count(problem), 1) << dialog_->windowTitle().toStdString();

  std::filesystem::remove(blocker);
  EXPECT_TRUE(WaitUntil([&] { return !dialog_->windowTitle().contains(QStringLiteral("Records:")); }, 15000))
      << dialog_->windowTitle().toStdString();
  EXPECT_EQ(Stored().size(), 1u);
}

}  // namespace
