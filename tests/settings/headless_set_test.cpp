// A Set without a window, in the process: what its observer is told, and its
// exit code by how the Set ended.
#include "settings/headless_set.h"

#include <gtest/gtest.h>

#include "sim/sim_tracker.h"
#include "tests/settings/quick_timing.h"
#include "tests/settings/sample_profile.h"

namespace {

struct Observer : settings::IHeadlessSetObserver {
  void DeviceFound(const std::string& port, const std::string& module) override {
    calls.push_back(port + " " + module);
  }
  void IdentityShown(const std::string& firmware, const std::string& imei) override {
    calls.push_back(firmware + " " + imei);
  }
  void SetEnded(const settings::SettingsOutcome& ended) override {
    calls.push_back("ended");
    outcome = ended;
  }
  std::vector<std::string> calls;
  settings::SettingsOutcome outcome;
};

TEST(HeadlessSet, ExitsZeroOnlyWhenAllFourMessagesWereConfirmed) {
  std::string error;
  const std::optional<settings::SettingsProfile> profile = settings::ParseProfile(SampleProfileText(), "p.ini", &error);
  ASSERT_TRUE(profile) << error;
  const struct {
    const char* legend;
    sim::StoreFault fault;
    int exitCode;
    const char* state;
  } cases[] = {
      {"every read-back holds the text written", sim::StoreFault::None, 0, "OK"},
      {"a full store refuses every write", sim::StoreFault::Full, 1, "ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.store.fault = c.fault;
    sim::SimTracker tracker(options);
    ASSERT_TRUE(tracker.Start());
    Observer observer;
    EXPECT_EQ(settings::RunSetSettings(tracker.DevicePath(), *profile, &observer, QuickTiming()), c.exitCode);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{tracker.DevicePath() + " SIEMENS\r\nMC55i\r\nREVISION 03.02",
                                                         "FW:QZ381 V2.05 261001 354043051234567", "ended"}));
    EXPECT_EQ(observer.outcome.command, settings::SettingsOutcome::Command::Set);
    EXPECT_EQ(observer.outcome.ok, c.exitCode == 0);
    EXPECT_EQ(observer.outcome.state, c.state);
    EXPECT_EQ(std::vector<std::string>(observer.outcome.messages.begin(), observer.outcome.messages.end()),
              SampleProfileMessages()) << "as written";
  }
}

}  // namespace
