// The device session with no window at all: a host that runs posted calls in
// its own waits, as the command line does, against the simulated tracker.
#include "session/device_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/port_names.h"
#include "serial/com_port.h"
#include "session/posted_calls.h"
#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"
#include "tests/support/device_holder.h"

namespace {

constexpr char kImei[] = "354043051234567";

// Every event as a line of text, in the order told.
class EventLog : public session::ISessionObserver {
 public:
  void SessionLogged(std::string_view text, platform::COLORREF) override { Add("log " + std::string(text)); }
  void SessionStarted(const session::PortEntry& port) override { Add("started " + port.name); }
  void DeviceAnswered(const session::DeviceAnswer& a) override {
    Add(a.found ? "found " + a.moduleIdentity.substr(0, a.moduleIdentity.find('\r')) : "not found " + a.failure);
  }
  void ImeiRead(const std::string& imei) override { Add("imei " + imei); }
  void CountsChanged(std::int32_t keys, std::int32_t vibrations) override {
    Add("counts " + std::to_string(keys) + " " + std::to_string(vibrations));
  }
  void LabelCompared(const session::LabelComparison& c) override {
    Add("label " + c.label + (c.matched ? " matched" : " differs"));
  }
  void SessionEnded(session::EndReason reason) override {
    Add(reason == session::EndReason::PortLost ? "ended port lost" : "ended");
  }

  std::vector<std::string> Events() const {
    std::lock_guard guard(lock_);
    return events_;
  }
  bool Has(const std::string& event) const {
    const std::vector<std::string> all = Events();
    return std::find(all.begin(), all.end(), event) != all.end();
  }

 private:
  void Add(std::string event) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex lock_;
  std::vector<std::string> events_;
};

class DeviceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tracker_.Start());
    ASSERT_TRUE(scanner_.Start());
    platform::SetPortAlias("COM1", scanner_.DevicePath());
    session_->AddObserver(events_);
  }
  void TearDown() override {
    session_->Stop(session::EndReason::User);
    platform::ClearPortAliases();
  }
  bool Until(const std::string& event, std::uint32_t ms = 5000) {
    return calls_.RunUntil([&] { return events_->Has(event); }, ms);
  }

  sim::SimTracker tracker_;
  sim::SimLabelScanner scanner_;
  session::PostedCalls calls_;
  std::shared_ptr<EventLog> events_ = std::make_shared<EventLog>();
  std::shared_ptr<session::DeviceSession> session_ = std::make_shared<session::DeviceSession>(session::SessionHost{
      [](platform::WorkerThread& thread, std::uint32_t ms) { return thread.Wait(ms); },
      [this](std::function<void()> fn) { calls_.Post(std::move(fn)); }});
};

TEST_F(DeviceSessionTest, StartReadsTheImeiComparesLabelsAndStopJoinsEveryWorker) {
  ASSERT_TRUE(session_->Start({tracker_.DevicePath(), "by-id"}));
  ASSERT_TRUE(Until(std::string("imei ") + kImei)) << ::testing::PrintToString(events_->Events());
  const std::vector<std::string> all = events_->Events();
  const std::vector<std::string> opening(all.begin(), all.begin() + 3);
  EXPECT_EQ(opening, (std::vector<std::string>{"started " + tracker_.DevicePath(), "log Device found!!\r", "found SIEMENS"}));
  EXPECT_EQ(session_->Imei(), kImei);

  EXPECT_TRUE(session_->CheckLabel(kImei).matched);
  scanner_.Scan("354043051234560");
  ASSERT_TRUE(Until("label 354043051234560 differs"));
  EXPECT_EQ(session_->m_imeiState, 2);
  EXPECT_TRUE(events_->Has("log label check digit wrong: misread?\r"));

  session_->Stop(session::EndReason::User);
  EXPECT_EQ(events_->Events().back(), "ended");
  EXPECT_FALSE(session_->Running());
  const std::size_t told = events_->Events().size();
  tracker_.SendKeyReport();
  calls_.RunUntil([] { return false; }, 700);
  EXPECT_EQ(events_->Events().size(), told) << "no worker is left to tell anything";
  EXPECT_TRUE(serial::OpenComPort(tracker_.DevicePath().c_str(), 115200)) << "the tracker's port was released";
  EXPECT_TRUE(serial::OpenComPort(scanner_.DevicePath().c_str(), 9600)) << "the scanner's port was released";
}

TEST_F(DeviceSessionTest, StartThatFindsNoTrackerToldWithItsReason) {
  sim::TrackerOptions silent;
  silent.answerMode = sim::AnswerMode::Silent;
  sim::SimTracker quiet(silent);
  ASSERT_TRUE(quiet.Start());
  const struct {
    const char* legend;
    std::string port;
    const char* told;
  } cases[] = {
      {"a port that is not there", "/dev/no-such-tracker", "not found Open COM port fail!!"},
      {"a tracker that does not answer", quiet.DevicePath(), "not found Device does not found!!"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(session_->Start({c.port, ""})) << c.legend;
    EXPECT_TRUE(events_->Has(c.told)) << c.legend << ": " << ::testing::PrintToString(events_->Events());
    EXPECT_FALSE(events_->Has("ended")) << c.legend << ": no session ran";
  }
}

// A program that opened the tracker's port without a lock (gpsd takes none)
// would take the tracker's answers: Start names it before the device check.
TEST_F(DeviceSessionTest, StartNamesAnotherProgramWithThePortOpen) {
  const DeviceHolder holder(tracker_.DevicePath(), DeviceHolder::Lock::None);
  ASSERT_GT(holder.Pid(), 0);
  ASSERT_TRUE(session_->Start({tracker_.DevicePath(), ""}));
  const std::vector<std::string> all = events_->Events();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[1], "log " + tracker_.DevicePath() + ": also open in sleep (pid " + std::to_string(holder.Pid()) +
                        "); stop it first\r");
  EXPECT_EQ(all[2], "log Device found!!\r");
}

TEST_F(DeviceSessionTest, LostPortEndsTheSessionOnTheHostsThread) {
  ASSERT_TRUE(session_->Start({tracker_.DevicePath(), ""}));
  ASSERT_TRUE(Until(std::string("imei ") + kImei));
  tracker_.Unplug();
  ASSERT_TRUE(Until("ended port lost")) << ::testing::PrintToString(events_->Events());
  EXPECT_TRUE(events_->Has("log Port lost\r"));
  EXPECT_FALSE(session_->Running());
  EXPECT_FALSE(session_->m_hComPort) << "closed by the Stop the host ran";
}

}  // namespace
