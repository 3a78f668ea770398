// qz380test --set-settings PORT FILE, as a line script runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "records/sql_store.h"
#include "sim/sim_tracker.h"
#include "tests/records/records_fixture.h"
#include "tests/records/stored_records.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/child_process.h"

namespace {

struct ProgramRun {
  int exitCode;
  std::string out, errors;
};

// Starts the run, its standard output and error apart: the script reads the
// one, a person the other.
void StartSetSettings(ChildProcess& child, const TempFolder& folder, const std::string& port,
                      const std::string& profile) {
  const std::vector<std::string> argv = {QZ_BUILD_DIR "/qz380test", "--records", folder / "records.sqlite",
                                         "--station",   "line-3",  "--set-settings",          port, profile};
  ChildOptions options;
  options.outputFile = folder / "out.txt";
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + folder / "err.txt" + "\"", argv[0], argv[1],
                           argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]},
                          options));
}

ProgramRun Ended(ChildProcess& child, const TempFolder& folder, int milliseconds = 90000) {
  const int code = child.Wait(milliseconds);
  return {code, ReadWholeFile(folder / "out.txt"), ReadWholeFile(folder / "err.txt")};
}

ProgramRun SetSettings(const TempFolder& folder, const std::string& port, const std::string& profile) {
  ChildProcess child;
  StartSetSettings(child, folder, port, profile);
  return Ended(child, folder);
}

std::vector<records::UnitRecord> Stored(const TempFolder& folder) { return StoredRecords(folder / "records.sqlite"); }

TEST(SetSettingsCommand, StoresTheProfileAndPrintsWhatTheDialogWouldShow) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  TempFolder folder;
  std::ofstream(folder / "p.ini", std::ios::binary) << SampleProfileText();
  const ProgramRun run = SetSettings(folder, tracker.DevicePath(), folder / "p.ini");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.errors;
  std::string expected =
      "Fiemware Version : FW:QZ381 V2.05 261001\nIMEI Code : 354043051234567\nState : OK\n";
  for (int k = 1; k <= 4; ++k) {
    for (const char* step : {"delete", "setting", "read"}) {
      expected += "Process : " + std::string(step) + " message " + std::to_string(k) + "\nState : OK\n";
    }
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(StoredTexts(tracker), SampleProfileMessages());

  // The unit's record: the run as a session, with the Set and the password masked.
  const std::vector<records::UnitRecord> all = Stored(folder);
  ASSERT_EQ(all.size(), 1u);
  const records::UnitRecord& r = all[0];
  EXPECT_EQ(r.imei, "354043051234567");
  EXPECT_EQ(r.station, "line-3");
  EXPECT_EQ(r.port, tracker.DevicePath());
  EXPECT_EQ(r.firmwareVersion, "FW:QZ381 V2.05 261001");
  EXPECT_EQ(r.moduleIdentity, "SIEMENS\r\nMC55i\r\nREVISION 03.02");
  EXPECT_EQ(r.endReason, records::kEndStop);
  ASSERT_EQ(r.settings.size(), 1u);
  EXPECT_EQ(r.settings[0].kind, records::kSettingsSet);
  EXPECT_TRUE(r.settings[0].ok);
  EXPECT_EQ(r.settings[0].result, "OK");
  EXPECT_EQ(r.settings[0].messages[2], "5000,internet.example,,***,,,\r");
  EXPECT_EQ(r.settings[0].messages[3], "203.0.113.10,\r");
}

TEST(SetSettingsCommand, ExitCodeTellsWhatWentWrong) {
  TempFolder folder;
  std::ofstream(folder / "good.ini", std::ios::binary) << SampleProfileText();
  std::ofstream(folder / "bad.ini", std::ios::binary) << WithLine(SampleProfileText(), "Echo=", "Echo=0\r\nColour=1");
  sim::TrackerOptions silent;
  silent.answerMode = sim::AnswerMode::Silent;
  const struct {
    const char* legend;
    sim::TrackerOptions tracker;
    std::string port;  // empty: the tracker's
    std::string profile;
    int exitCode;
    std::string errors;
  } cases[] = {
      {"a profile with an unknown key: nothing is sent", {}, "", "bad.ini", 2,
       "qz380test: " + folder / "bad.ini" + ":21: unknown key in [MESSAGE 1]\n"},
      {"a profile that is not there", {}, "", "none.ini", 2,
       "qz380test: " + folder / "none.ini" + ": No such file or directory\n"},
      {"a port that is not there", {}, "/dev/qz-no-such-port", "good.ini", 1,
       "qz380test: Open COM port fail!!\nqz380test: /dev/qz-no-such-port: no such device (unplugged?)\n"},
      {"a tracker that does not answer", silent, "", "good.ini", 1, "qz380test: Device does not found!!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::SimTracker tracker(c.tracker);
    ASSERT_TRUE(tracker.Start());
    const ProgramRun run = SetSettings(folder, c.port.empty() ? tracker.DevicePath() : c.port, folder / c.profile);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.errors;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.out, "") << "no opening sequence, no Set";
    if (c.exitCode == 2) {
      EXPECT_EQ(tracker.Received(), "") << "nothing sent";
    }
  }
  // The window's profile is read before any window opens, just as strictly.
  ChildOptions options;
  options.outputFile = folder / "window.txt";
  EXPECT_EQ(RunChild({QZ_BUILD_DIR "/qz380test", "--profile", folder / "bad.ini"}, options, 30000), 2);
  EXPECT_EQ(ReadWholeFile(folder / "window.txt"),
            "qz380test: " + folder / "bad.ini" + ":21: unknown key in [MESSAGE 1]\n");
}

// A cable pulled during the Set ends the run at once, saying so, and the
// unit's record tells how the Set ended.
TEST(SetSettingsCommand, APulledCableEndsTheRunAtOnce) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  TempFolder folder;
  std::ofstream(folder / "p.ini", std::ios::binary) << SampleProfileText();
  ChildProcess child;
  StartSetSettings(child, folder, tracker.DevicePath(), folder / "p.ini");
  ASSERT_TRUE(tracker.WaitForReceived("at+cmgw=+2\r", 60000));
  const auto pulled = std::chrono::steady_clock::now();
  tracker.Unplug();
  const ProgramRun run = Ended(child, folder, 20000);
  EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::seconds(3)) << "not after its waits";
  EXPECT_EQ(run.exitCode, 1) << run.out << run.errors;
  EXPECT_EQ(run.errors, "qz380test: Port lost\n");
  EXPECT_TRUE(run.out.ends_with("Process : setting message 2\nState : Port lost\n")) << run.out;
  const std::vector<records::UnitRecord> all = Stored(folder);
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].settings.size(), 1u);
  EXPECT_FALSE(all[0].settings[0].ok);
  EXPECT_EQ(all[0].settings[0].result, "Port lost");
}

}  // namespace
