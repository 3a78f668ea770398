#include "firmware/update_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "firmware/com_transfer_port.h"
#include "firmware/transfer_result.h"
#include "serial/com_port.h"
#include "platform/port_names.h"
#include "platform/thread.h"
#include "sim/sim_tracker.h"
#include "tests/firmware/test_image.h"
#include "tests/support/port_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main window as the update worker sees it, recording every call.
class FakeOwner : public firmware::IUpdateOwner {
 public:
  struct Status {
    std::string text;
    platform::COLORREF colour;
    bool operator==(const Status&) const = default;
  };
  explicit FakeOwner(std::string portName) : portName_(std::move(portName)) {}

  std::string SelectedPortName() override { return portName_; }
  void AppendStatus(const char* text, int length, platform::COLORREF colour) override {
    std::lock_guard guard(lock_);
    statuses_.push_back({std::string(text, static_cast<std::size_t>(length)), colour});
  }
  void AppendLog(const char* text, int length, platform::COLORREF colour) override {
    std::lock_guard guard(lock_);
    logs_.push_back({std::string(text, static_cast<std::size_t>(length)), colour});
  }
  void SetStartAndScanEnabled(bool enabled) override {
    std::lock_guard guard(lock_);
    enables_.push_back(enabled);
    endedBeforeEnabled_ = outcome_.has_value();
  }
  void UpdateEnded(const firmware::UpdateOutcome& outcome) override {
    std::lock_guard guard(lock_);
    outcome_ = outcome;
  }
  void ShowUpdateProgress(std::int32_t sent, std::int32_t total) override {
    std::lock_guard guard(lock_);
    progress_.push_back({sent, total});
  }

  std::vector<Status> Statuses() const {
    std::lock_guard guard(lock_);
    return statuses_;
  }
  std::vector<Status> Logs() const {
    std::lock_guard guard(lock_);
    return logs_;
  }
  std::vector<bool> Enables() const {
    std::lock_guard guard(lock_);
    return enables_;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> Progress() const {
    std::lock_guard guard(lock_);
    return progress_;
  }
  // How the update ended, told before Start was enabled again; nothing otherwise.
  std::optional<firmware::UpdateOutcome> Outcome() const {
    std::lock_guard guard(lock_);
    return endedBeforeEnabled_ ? outcome_ : std::nullopt;
  }

 private:
  const std::string portName_;
  mutable std::mutex lock_;
  std::vector<Status> statuses_;
  std::vector<Status> logs_;
  std::vector<bool> enables_;
  std::vector<std::pair<std::int32_t, std::int32_t>> progress_;
  std::optional<firmware::UpdateOutcome> outcome_;
  bool endedBeforeEnabled_ = false;
};

const FakeOwner::Status kUpdating{"Updating ...\r", platform::kBlue};
const FakeOwner::Status kSucceeded{"Update Succeed\r", platform::kBlue};
const FakeOwner::Status kFailed{"Update Failed, Please Check COM Port or Device\r", platform::kRed};

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class UpdateFlowTest : public ::testing::Test {
 protected:
  void StartTracker(sim::TrackerOptions options) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->Start());
    platform::SetPortAlias("COM3", tracker_->DevicePath());
  }
  void TearDown() override { platform::ClearPortAliases(); }
  // What the main window does on a confirmed file choice.
  platform::ThreadHandle Update(FakeOwner& owner, const std::string& path) {
    firmware::SendUpdateRequest(owner.SelectedPortName().c_str());
    return platform::WorkerThread::Start([&owner, path] { return firmware::UpdateFirmwareThread(owner, path); });
  }

  std::unique_ptr<sim::SimTracker> tracker_;
  ScratchFolder folder_;
};

TEST_F(UpdateFlowTest, UpdatesTheTrackerOnTheSelectedPortAndShowsProgressSparingly) {
  sim::TrackerOptions options;
  options.throttle = true;
  StartTracker(options);
  const std::string image = TestImage(30 * 1024 + 300);
  const std::string path = folder_.Write("QZ380.bin", image);
  FakeOwner owner("COM3");  // the port of the selected entry
  const auto start = Clock::now();
  auto worker = Update(owner, path);
  ASSERT_TRUE(worker->Wait(30000));
  const long tookMs = ElapsedMs(start);
  EXPECT_EQ(worker->ExitCode(), 1u);
  EXPECT_EQ(owner.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kSucceeded}));
  EXPECT_EQ(owner.Enables(), std::vector<bool>{true});
  EXPECT_TRUE(owner.Logs().empty());
  const std::optional<firmware::UpdateOutcome> outcome = owner.Outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->port, "COM3");
  EXPECT_EQ(outcome->imagePath, path);
  EXPECT_GE(outcome->resultCode, 0);
  EXPECT_EQ(outcome->resultText, "Update Succeed");
  EXPECT_GT(outcome->seconds, 1.0) << "30 KiB at the line's rate";
  EXPECT_LE(outcome->seconds, tookMs / 1000.0 + 0.1);

  const sim::LoadedImage loaded = tracker_->LoaderImage();
  EXPECT_TRUE(loaded.complete);
  EXPECT_TRUE(loaded.data == image);
  EXPECT_EQ(loaded.name, Lowered(path));

  const auto progress = owner.Progress();
  const auto total = static_cast<std::int32_t>(image.size());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_pair(0, total));
  EXPECT_EQ(progress.back(), std::make_pair(total, total));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.size(), static_cast<std::size_t>(2 + tookMs / 250)) << "a few times a second at most";
  EXPECT_GE(progress.size(), 4u) << "yet it moves during a transfer of seconds";
}

TEST_F(UpdateFlowTest, SilentTrackerFailsAfterTheHandshakeWait) {
  sim::TrackerOptions options;
  options.loader.fault = sim::LoaderFault::NeverOpens;
  StartTracker(options);
  const std::string path = folder_.Write("fw.bin", TestImage(1000));
  FakeOwner owner("COM3");
  const auto start = Clock::now();
  auto worker = Update(owner, path);
  ASSERT_TRUE(worker->Wait(45000));
  EXPECT_GE(ElapsedMs(start), 29500);
  EXPECT_LT(ElapsedMs(start), 40000);
  EXPECT_EQ(owner.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kFailed}));
  EXPECT_EQ(owner.Enables(), std::vector<bool>{true});
  ASSERT_TRUE(owner.Outcome());
  EXPECT_EQ(owner.Outcome()->resultCode, firmware::ERR_TIMEOUT);
  EXPECT_EQ(owner.Outcome()->resultText, "Update Failed, Please Check COM Port or Device");
}

TEST_F(UpdateFlowTest, SecondUpdateWhileOneRunsFailsAloneAtOpen) {
  sim::TrackerOptions options;
  options.throttle = true;
  StartTracker(options);
  const std::string image = TestImage(40 * 1024);
  const std::string path = folder_.Write("first.bin", image);
  FakeOwner first("COM3");
  auto running = Update(first, path);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (first.Progress().empty() && Clock::now() < deadline) platform::Sleep(10);
  ASSERT_FALSE(first.Progress().empty()) << "the first transfer is under way";

  firmware::CComTransferPort probe;
  EXPECT_EQ(probe.Open("COM3"), firmware::ERR_PORT_ACCESS);
  FakeOwner second("COM3");
  auto failing = Update(second, folder_.Write("second.bin", TestImage(100)));
  ASSERT_TRUE(failing->Wait(2000));
  EXPECT_EQ(second.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kFailed}));
  EXPECT_EQ(second.Enables(), std::vector<bool>{true});
  EXPECT_FALSE(running->HasEnded());

  ASSERT_TRUE(running->Wait(30000));
  EXPECT_EQ(first.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kSucceeded}));
  EXPECT_TRUE(tracker_->LoaderImage().data == image) << "the first transfer was not disturbed";
}

TEST_F(UpdateFlowTest, FailuresBeforeTheTransferSendNothing) {
  StartTracker({});
  const std::string image = folder_.Write("fw.bin", TestImage(100));
  const struct {
    const char* legend;
    std::string portName;
    std::string path;
    std::vector<FakeOwner::Status> logs;  // the cause, where one is known
    std::int32_t code;                    // in the unit's record
  } cases[] = {
      {"no port selected", "", image, {{"no port selected\r", platform::kRed}}, firmware::ERR_PORT},
      {"a port that does not exist", "COM99", image, {{"/dev/ttyS98: no such device (unplugged?)\r", platform::kRed}},
       firmware::ERR_PORT_NOT_FOUND},
      {"an image that does not exist", "COM3", folder_.Path() + "/none.bin",
       {{folder_.Path() + "/none.bin: No such file or directory\r", platform::kRed}}, firmware::ERR_SOURCE},
      {"a path longer than the window's buffer", "COM3", folder_.Path() + "/" + std::string(300, 'p'),
       {{"the image's path is longer than 259 bytes\r", platform::kRed}}, firmware::ERR_SOURCE},
      {"a path with a zero byte is not cut to a shorter one", "COM3", image + std::string(1, '\0') + ".old",
       {{"the image's path holds a zero byte\r", platform::kRed}}, firmware::ERR_SOURCE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    tracker_->ClearReceived();
    FakeOwner owner(c.portName);
    auto worker = platform::WorkerThread::Start([&] { return firmware::UpdateFirmwareThread(owner, c.path); });
    ASSERT_TRUE(worker->Wait(5000));
    EXPECT_EQ(owner.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kFailed}));
    EXPECT_EQ(owner.Logs(), c.logs);
    EXPECT_EQ(owner.Enables(), std::vector<bool>{true});
    ASSERT_TRUE(owner.Outcome());
    EXPECT_EQ(owner.Outcome()->resultCode, c.code);
    // The record's text carries the cause the log shows.
    const std::string cause = c.logs.front().text.substr(0, c.logs.front().text.size() - 1);
    EXPECT_EQ(owner.Outcome()->resultText, "Update Failed, Please Check COM Port or Device (" + cause + ")");
    platform::Sleep(20);
    EXPECT_EQ(tracker_->Received(), "");
  }
}

TEST_F(UpdateFlowTest, CablePulledDuringTheTransferFailsWithPortLost) {
  sim::TrackerOptions options;
  options.throttle = true;  // 40 KiB take about four seconds
  StartTracker(options);
  FakeOwner owner("COM3");
  auto worker = Update(owner, folder_.Write("fw.bin", TestImage(40 * 1024)));
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (owner.Progress().size() < 2 && Clock::now() < deadline) platform::Sleep(10);
  ASSERT_GE(owner.Progress().size(), 2u) << "blocks are going out";
  tracker_->Unplug();
  const auto pulled = Clock::now();
  ASSERT_TRUE(worker->Wait(5000)) << "within the sender's own waits";
  EXPECT_LT(ElapsedMs(pulled), 1000) << "a lost port fails the next read or write";
  EXPECT_EQ(owner.Statuses(), (std::vector<FakeOwner::Status>{kUpdating, kFailed}));
  EXPECT_EQ(owner.Logs(), (std::vector<FakeOwner::Status>{{"Port lost\r", platform::kRed}}));
  EXPECT_FALSE(tracker_->LoaderImage().complete);
  ASSERT_TRUE(owner.Outcome());
  EXPECT_LT(owner.Outcome()->resultCode, 0);
  EXPECT_EQ(owner.Outcome()->resultText, "Update Failed, Please Check COM Port or Device (Port lost)");
}

}  // namespace
