#include "sim/sim_tracker.h"

#include <gtest/gtest.h>

#include "tests/sim/tracker_port.h"
#include "tests/support/recording_log.h"

namespace {

class SimTrackerTest : public TrackerPortTest {};

TEST_F(SimTrackerTest, AnswersIdentificationInOneWrite) {
  Open();
  port_->Write("ati\r");
  ASSERT_TRUE(port_->WaitReadable(2000));
  platform::Sleep(20);
  char buffer[256] = {};
  long n = port_->Read(buffer, sizeof buffer);
  std::string answer(buffer, n > 0 ? n : 0);
  EXPECT_EQ(answer.rfind("GSMATResp!\r\nati\r", 0), 0u) << "the tracker's marker, then the echo";
  EXPECT_NE(answer.find("SIEMENS"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 4), "OK\r\n");
  EXPECT_LE(answer.size(), 128u) << "fits one read of the device check";
}

TEST_F(SimTrackerTest, ImeiStartsNineCharactersAfterTheEcho) {
  sim::TrackerOptions options;
  options.identity.imei = "356938035643809";
  Open(options);
  std::string got = Ask("at+gsn\r", "OK\r\n");
  std::size_t echo = got.find("at+gsn");
  ASSERT_NE(echo, std::string::npos);
  EXPECT_EQ(got.substr(echo + 9, 17), "356938035643809\r\n");
}

TEST_F(SimTrackerTest, AnswersTrackerCommandsAndRemembersThem) {
  Open();
  struct Case {
    const char* legend;
    const char* command;
    const char* answer;
  } cases[] = {
      {"a GSM command: marked", "at\r", "GSMATResp!\r\nat\r\r\nOK\r\n"},
      {"the tracker's own commands: unmarked", "qz+vibon\r", "qz+vibon\r\r\nOK\r\n"},
      {"the status light", "qz+statusledon\r", "qz+statusledon\r\r\nOK\r\n"},
      {"the GSM light", "at^ssync=1\r", "GSMATResp!\r\nat^ssync=1\r\r\nOK\r\n"},
      {"the firmware version: 'F' first, 21 characters", "qz+fwv\r",
       "qz+fwv\r\r\nFW:QZ381 V2.05 261001\r\n\r\nOK\r\n"},
      {"unknown", "qz+nonsense\r", "qz+nonsense\r\r\nERROR\r\n"},
      {"last, since the receiver's start-up text follows it", "qz+gpson\r", "qz+gpson\r\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.command, c.answer).substr(0, std::string(c.answer).size()), c.answer) << c.legend;
  }
  sim::TrackerState state = tracker_->State();
  EXPECT_TRUE(state.vibrationOn);
  EXPECT_TRUE(state.statusLedOn);
  EXPECT_TRUE(state.gpsOn);
  EXPECT_TRUE(state.gsmLedOn);
  EXPECT_EQ(tracker_->Received(), "at\rqz+vibon\rqz+statusledon\rat^ssync=1\rqz+fwv\rqz+nonsense\rqz+gpson\r");
}

TEST_F(SimTrackerTest, WrongLineSpeedGarblesBothWays) {
  Open();
  RecordingLog log;
  ASSERT_TRUE(serial::ChangeBaudRate(log, port_, 9600));
  port_->Write("ati\r");
  platform::Sleep(100);
  EXPECT_EQ(tracker_->Received(), "") << "received at the wrong speed, so lost";
  tracker_->SendFromTracker("Key INT\r\n");
  std::string got = ReadUntil(*port_, "never", 300);
  ASSERT_EQ(got.size(), 9u);
  for (unsigned char c : got) EXPECT_GE(c, 0x80) << "garbled";

  ASSERT_TRUE(serial::ChangeBaudRate(log, port_, 115200));
  EXPECT_NE(Ask("ati\r", "OK\r\n").find("SIEMENS"), std::string::npos) << "back at the tracker's speed";
}

TEST_F(SimTrackerTest, ThrottledLineRunsAtTheByteRateOfItsSpeed) {
  sim::TrackerOptions options;
  options.throttle = true;
  Open(options);
  const std::string block(2304, 'x');  // 200 ms at 11520 bytes per second
  auto start = std::chrono::steady_clock::now();
  tracker_->SendFromTracker(block + "!");
  std::string got = ReadUntil(*port_, "!", 5000);
  EXPECT_EQ(got.size(), block.size() + 1);
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_LT(ElapsedMs(start), 2000);
}

TEST_F(SimTrackerTest, UnpluggedItsPortIsLostAndPluggedInItAnswersUnderTheSameName) {
  Open();
  const std::string name = tracker_->DevicePath();
  tracker_->Unplug();
  EXPECT_FALSE(tracker_->Plugged());
  EXPECT_TRUE(port_->IsLost());
  EXPECT_FALSE(serial::OpenComPort(name.c_str(), 115200)) << "nothing behind the name";
  tracker_->SendKeyReport();  // into a pulled cable: lost

  ASSERT_TRUE(tracker_->PlugIn());
  EXPECT_EQ(tracker_->DevicePath(), name);
  port_ = serial::OpenComPort(name.c_str(), 115200);
  ASSERT_TRUE(port_);
  EXPECT_NE(Ask("ati\r", "OK\r\n").find("SIEMENS"), std::string::npos);
  tracker_->SendVibrationReport();
  EXPECT_EQ(ReadUntil(*port_, "\r\n", 2000), "Vibration\r\n") << "the report sent unplugged did not come";
}

// The tracker's thread polls the line all the time; a pull while it does must
// still have hung up the port by the time Unplug returns.
TEST_F(SimTrackerTest, EveryPullHasHungUpThePortWhenUnplugReturns) {
  Open();
  const std::string name = tracker_->DevicePath();
  for (int pull = 1; pull <= 30; ++pull) {
    tracker_->Unplug();
    ASSERT_TRUE(port_->IsLost()) << "pull " << pull;
    ASSERT_TRUE(tracker_->PlugIn());
    port_ = serial::OpenComPort(name.c_str(), 115200);
    ASSERT_TRUE(port_);
  }
}

}  // namespace
