#include "serial/device_check.h"

#include <gtest/gtest.h>

#include "platform/thread.h"
#include "serial/com_port.h"
#include "sim/sim_tracker.h"
#include "tests/support/port_reading.h"

namespace {

struct CheckResult {
  bool found;
  long elapsedMs;
  std::string sent;  // what the tracker took in
};

// Runs one check the way its callers do: flags set, own thread, bounded wait.
// With `answer`, it is Start's check, which keeps the answer heard.
CheckResult RunCheck(sim::AnswerMode mode, bool skip, std::string* answer = nullptr) {
  sim::TrackerOptions options;
  options.answerMode = mode;
  sim::SimTracker tracker(options);
  EXPECT_TRUE(tracker.Start());
  platform::PortHandle port = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  EXPECT_TRUE(port);
  serial::g_bDeviceFound = false;
  serial::g_bSkipDeviceCheck = skip;
  auto start = std::chrono::steady_clock::now();
  if (answer != nullptr) {
    EXPECT_EQ(serial::CheckForDevice(port, [](platform::WorkerThread& t, std::uint32_t ms) { return t.Wait(ms); }, answer),
              serial::g_bDeviceFound);
  } else {
    auto check = platform::WorkerThread::Start([port] { return serial::CheckDeviceThread(port); });
    EXPECT_TRUE(check->Wait(60000));
  }
  CheckResult result{serial::g_bDeviceFound, ElapsedMs(start), ""};
  platform::Sleep(20);
  result.sent = tracker.Received();
  port->Close();
  return result;
}

TEST(DeviceCheck, PromptModuleIsFoundInTheFirstListen) {
  CheckResult r = RunCheck(sim::AnswerMode::Prompt, false);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.sent, "ati\r") << "no second attempt";
  EXPECT_LT(r.elapsedMs, 1000);
  EXPECT_FALSE(serial::g_bSkipDeviceCheck);
}

TEST(DeviceCheck, SleepyModuleIsFoundAfterTwoAndAt) {
  CheckResult r = RunCheck(sim::AnswerMode::AfterSecondAttempt, false);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.sent, "ati\r2at\rati\r");
  EXPECT_GE(r.elapsedMs, 1500) << "first listen, then 1 s after \"2\"";
}

TEST(DeviceCheck, SkipModeWritesNothingAndPasses) {
  CheckResult r = RunCheck(sim::AnswerMode::Prompt, true);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.sent, "");
  EXPECT_LT(r.elapsedMs, 500);
}

TEST(DeviceCheck, AnswersThatNeverShareOneReadAreNoAnswer) {
  CheckResult split = RunCheck(sim::AnswerMode::Split, false);
  EXPECT_FALSE(split.found) << "SIEMENS and OK came in separate reads";
  CheckResult silent = RunCheck(sim::AnswerMode::Silent, false);
  EXPECT_FALSE(silent.found);
  EXPECT_EQ(silent.sent, "ati\r2at\rati\r");
  EXPECT_GE(silent.elapsedMs, 2000) << "two listens, the pause after \"2\" and the drains";
  EXPECT_LT(silent.elapsedMs, 10000);
}

TEST(DeviceCheck, ChattyTrackerCannotHoldTheCheckPastItsBound) {
  CheckResult r = RunCheck(sim::AnswerMode::Chatty, false);
  EXPECT_FALSE(r.found);
  EXPECT_LT(r.elapsedMs, 15000) << "bounded drains end the check well inside the caller's 60 s wait";
}

// Start's check always talks to the tracker, and keeps the answer it heard for the unit's record.
TEST(DeviceCheck, StartsCheckKeepsTheModulesAnswer) {
  for (sim::AnswerMode mode : {sim::AnswerMode::Prompt, sim::AnswerMode::Silent}) {
    std::string answer;
    const CheckResult r = RunCheck(mode, true, &answer);
    EXPECT_EQ(r.found, mode == sim::AnswerMode::Prompt);
    EXPECT_EQ(r.sent.substr(0, 4), "ati\r") << "the skip flag was cleared";
    EXPECT_EQ(serial::ModuleIdentityOf(answer), r.found ? "SIEMENS\r\nMC55i\r\nREVISION 03.02" : "");
  }
}

TEST(DeviceCheck, ModuleIdentityIsTheAnswerBetweenEchoAndOk) {
  const struct {
    const char* legend;
    const char* answer;
    const char* identity;
  } cases[] = {
      {"marked, with the echo", "GSMATResp!\r\nati\r\r\nSIEMENS\r\nMC55i\r\nREVISION 03.02\r\n\r\nOK\r\n",
       "SIEMENS\r\nMC55i\r\nREVISION 03.02"},
      {"neither marker nor echo", "\r\nSIEMENS\r\nTC35\r\n\r\nOK\r\n", "SIEMENS\r\nTC35"},
      {"what follows OK is another's", "ati\r\r\nSIEMENS\r\nOK\r\nKey INT\r\n", "SIEMENS"},
      {"nothing heard", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::ModuleIdentityOf(c.answer), c.identity) << c.legend;
}

}  // namespace
