// The runs without a window as a line script ends them early: SIGTERM, SIGHUP
// or SIGINT to qz380test --update-firmware or --set-settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "firmware/transfer_result.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#include "tests/records/stored_records.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct Signal {
  int number;
  const char* name;
};
constexpr Signal kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// The program, started in the folder with its records there and its output
// in files; signalled once `due` holds.
struct StoppedRun {
  int exitCode = -1;
  double secondsAfterSignal = 0;
  std::string out, errors;
};

StoppedRun RunAndSignal(const TempFolder& folder, std::vector<std::string> arguments, const Signal& signal,
                 const std::function<bool()>& due) {
  arguments.insert(arguments.begin(), {QZ_BUILD_DIR "/qz380test", "--records", folder / "records.sqlite"});
  ChildOptions options;
  options.outputFile = folder / "out.txt";
  options.errorFile = folder / "err.txt";
  ChildProcess program;
  StoppedRun run;
  if (!program.Start(arguments, options)) return run;
  EXPECT_TRUE(WaitFor(due, 30000)) << signal.name << ": the moment to signal never came";
  const auto signalled = Clock::now();
  EXPECT_EQ(kill(program.Pid(), signal.number), 0);
  run.exitCode = program.Wait(30000);
  run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
  run.out = ReadWholeFile(folder / "out.txt");
  run.errors = ReadWholeFile(folder / "err.txt");
  return run;
}

// Mid-transfer, each signal cancels the transfer: the loader gets CAN CAN and
// gives the line back to the firmware, the run fails as an update does, and
// its record says why.
TEST(HeadlessStop, EachSignalCancelsAnUpdateWithCanCan) {
  for (const Signal& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    sim::TrackerOptions throttled;
    throttled.throttle = true;  // the transfer takes seconds, as on a cable
    sim::SimTracker tracker(throttled);
    ASSERT_TRUE(tracker.Start());
    TempFolder folder;
    std::ofstream(folder / "fw.bin", std::ios::binary) << std::string(64 * 1024, 'x');
    const StoppedRun run = RunAndSignal(folder, {"--update-firmware", tracker.DevicePath(), folder / "fw.bin"}, signal,
                                 [&] { return tracker.LoaderImage().data.size() >= 4096; });
    EXPECT_EQ(run.exitCode, 1) << run.out << run.errors;
    EXPECT_LT(run.secondsAfterSignal, 5.0);
    EXPECT_TRUE(run.out.ends_with("\rUpdate Failed, Please Check COM Port or Device\n")) << run.out;
    EXPECT_EQ(run.errors, "qz380test: stopped by " + std::string(signal.name) + "; the transfer was cancelled\n");
    // What the tool wrote last crosses the throttled line after it has ended.
    EXPECT_TRUE(WaitFor([&] { return tracker.LoaderImage().cancelledBySender; }, 5000));
    EXPECT_FALSE(tracker.LoaderImage().complete);

    const std::vector<records::UnitRecord> all = StoredRecords(folder / "records.sqlite");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].updates.size(), 1u);
    EXPECT_EQ(all[0].updates[0].resultCode, firmware::ERR_CANCELLED);
    EXPECT_NE(all[0].updates[0].resultText.find("stopped by " + std::string(signal.name)), std::string::npos)
        << all[0].updates[0].resultText;
  }
}

// During a Set each signal ends it after the message under way: no place is
// left empty, the messages after it keep their old texts, and the record has
// the Set as failed.
TEST(HeadlessStop, EachSignalEndsASetAfterTheMessageUnderWay) {
  for (const Signal& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    sim::SimTracker tracker;
    ASSERT_TRUE(tracker.Start());
    ASSERT_TRUE(tracker.PutMessages(sim::SampleSettingsMessages()));
    const std::vector<std::string> before = StoredTexts(tracker);
    TempFolder folder;
    std::ofstream(folder / "p.ini", std::ios::binary) << SampleProfileText();
    const auto messageTwoBegun = [&] {
      return ReadWholeFile(folder / "out.txt").find("Process : delete message 2\n") != std::string::npos;
    };
    const StoppedRun run =
        RunAndSignal(folder, {"--set-settings", tracker.DevicePath(), folder / "p.ini"}, signal, messageTwoBegun);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.errors;
    EXPECT_LT(run.secondsAfterSignal, 15.0);
    EXPECT_TRUE(run.out.ends_with("Process : read message 2\nState : OK\nState : Message 3 not confirmed\n"))
        << run.out;
    EXPECT_EQ(run.errors, "qz380test: stopped by " + std::string(signal.name) +
                              "; the messages not yet written were left as they were\n");
    const std::vector<std::string> profile = SampleProfileMessages();
    EXPECT_EQ(StoredTexts(tracker), (std::vector<std::string>{profile[0], profile[1], before[2], before[3]}));

    const std::vector<records::UnitRecord> all = StoredRecords(folder / "records.sqlite");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].settings.size(), 1u);
    EXPECT_EQ(all[0].settings[0].kind, records::kSettingsSet);
    EXPECT_FALSE(all[0].settings[0].ok);
    EXPECT_EQ(all[0].settings[0].result, "Message 3 not confirmed");
  }
}

}  // namespace
