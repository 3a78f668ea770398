// Two tool processes write to one server, which restarts while they run.
#include <gtest/gtest.h>

#include <map>

#include "tests/records/records_fixture.h"
#include "tests/support/child_process.h"

namespace {

TEST(TwoStations, BothLandEveryRecordAcrossAServerRestart) {
  auto server = StartTestPostgres();
  ASSERT_TRUE(server->Ready());
  TempFolder folder;
  constexpr int kEach = 40;
  ChildProcess stations[2];
  const char* names[] = {"station-1", "station-2"};
  for (int i = 0; i < 2; ++i) {
    ChildOptions options;
    // Each station has its own data folder, so its own outbox.
    options.environment = {"XDG_DATA_HOME=" + folder / names[i], std::string("PGPASSWORD=") + TestPostgres::kPassword};
    options.outputFile = folder / (std::string(names[i]) + ".log");
    ASSERT_TRUE(stations[i].Start(
        {QZ_BUILD_DIR "/tests/records/records_writer", server->Uri(), names[i], std::to_string(kEach), "50"}, options));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(server->Stop());
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_TRUE(server->Start());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(stations[i].Wait(90000), 0) << ReadWholeFile(folder / (std::string(names[i]) + ".log"));
  }

  std::string error;
  auto store = records::SqlStore::OpenServer(server->Address(), 5, &error);
  ASSERT_TRUE(store) << error;
  std::vector<records::UnitRecord> all;
  ASSERT_TRUE(store->Query({}, &all, &error)) << error;
  std::map<std::string, int> perStation;
  std::set<std::string> units;
  for (const records::UnitRecord& r : all) {
    ++perStation[r.station];
    units.insert(r.imei);
    EXPECT_EQ(r.verdict, records::kPass);
  }
  EXPECT_EQ(all.size(), 2u * kEach);
  EXPECT_EQ(units.size(), 2u * kEach);  // every session once: none lost, none doubled under a new id
  EXPECT_EQ(perStation["station-1"], kEach);
  EXPECT_EQ(perStation["station-2"], kEach);
}

}  // namespace
