// The unit records of runs without a window, as a production script runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <chrono>
#include <fstream>

#include "records/sql_store.h"
#include "sim/sim_tracker.h"
#include "tests/firmware/program_runner.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Image(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

std::vector<records::UnitRecord> StoredIn(const std::string& file) {
  std::string error;
  std::vector<records::UnitRecord> found;
  auto store = records::SqlStore::OpenFileToRead(file, &error);
  EXPECT_TRUE(store && store->Query({}, &found, &error)) << error;
  return found;
}

// A run that did its work but whose record went into no store ends with
// exit code 3; a run that failed keeps its 1. Both say the record is lost.
TEST(HeadlessRecords, ARecordStoredNowhereEndsAnUpdateWithItsOwnCode) {
  TempFolder folder;
  std::ofstream(folder / "fw.bin") << Image(3000);
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  const std::string nowhere = "/proc/qz-no-such-folder/records.sqlite";
  const struct {
    const char* legend;
    std::string port;
    std::string records;
    int exitCode;
    bool lost;
  } cases[] = {
      {"the update succeeds, its record is stored", tracker.DevicePath(), folder / "records.sqlite", 0, false},
      {"the update succeeds, its record is stored nowhere", tracker.DevicePath(), nowhere, 3, true},
      {"the update fails, its record is stored nowhere", folder / "no-such-port", nowhere, 1, true},
  };
  for (const auto& c : cases) {
    std::string out, errors;
    EXPECT_EQ(RunInFolder(folder.Path(), {Qz380testPath(), "--update-firmware", c.port, "fw.bin", "--records", c.records},
                          &out, &errors),
              c.exitCode)
        << c.legend << ": " << errors;
    const bool saidLost =
        errors.find("Records: 1 record could not be stored in " + c.records + " and is lost") != std::string::npos;
    EXPECT_EQ(saidLost, c.lost) << c.legend << ": " << errors;
  }
  EXPECT_EQ(StoredIn(folder / "records.sqlite").size(), 1u);
}

// An image that is sent is read for its SHA-256; one that is refused before
// anything is sent (2 GiB, here a sparse file) is not read at all: the
// refusal comes at once, and the record has its size but no digest.
TEST(HeadlessRecords, OnlyAnImageThatIsSentIsReadForItsDigest) {
  TempFolder folder;
  const std::string sent = Image(5000);
  std::ofstream(folder / "fw.bin") << sent;
  {
    std::ofstream(folder / "huge.bin");
  }
  ASSERT_EQ(truncate((folder / "huge.bin").c_str(), 2147483648LL), 0);
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  const struct {
    const char* legend;
    std::string image;
    int exitCode;
    std::int64_t size;
    std::string sha256;
  } cases[] = {
      {"sent", "fw.bin", 0, 5000,
       QCryptographicHash::hash(QByteArray::fromStdString(sent), QCryptographicHash::Sha256).toHex().toStdString()},
      {"refused, 2 GiB", "huge.bin", 1, 2147483648LL, ""},
  };
  for (const auto& c : cases) {
    const std::string file = folder / (c.image + ".sqlite");
    std::string out, errors;
    const Clock::time_point started = Clock::now();
    EXPECT_EQ(RunInFolder(folder.Path(),
                          {Qz380testPath(), "--update-firmware", tracker.DevicePath(), c.image, "--records", file},
                          &out, &errors),
              c.exitCode)
        << c.legend << ": " << errors;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(6)) << c.legend << ": reading 2 GiB took 11 s";
    const std::vector<records::UnitRecord> stored = StoredIn(file);
    ASSERT_EQ(stored.size(), 1u) << c.legend;
    ASSERT_EQ(stored[0].updates.size(), 1u) << c.legend;
    EXPECT_EQ(stored[0].updates[0].size, c.size) << c.legend;
    EXPECT_EQ(stored[0].updates[0].sha256, c.sha256) << c.legend;
  }
}

}  // namespace
