#include "serial/com_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/port_names.h"
#include "sim/sim_tracker.h"
#include "tests/support/port_reading.h"
#include "tests/support/recording_log.h"

namespace {

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tracker_.Start()); }
  void TearDown() override { platform::ClearPortAliases(); }
  sim::SimTracker tracker_;
};

TEST_F(ComPortTest, OpensByAliasedComNameWithTheToolsLineSettings) {
  platform::SetPortAlias("COM12", tracker_.DevicePath());
  platform::PortHandle port = serial::OpenComPort("COM12", 115200);
  ASSERT_TRUE(port);
  EXPECT_EQ(tracker_.ToolLineSpeed(), 115200u);
  platform::LineSettings s;
  ASSERT_TRUE(port->GetLineSettings(&s));
  EXPECT_EQ(s.byteSize, 8);
  EXPECT_EQ(s.parity, platform::Parity::None);
  EXPECT_EQ(s.stopBits, platform::StopBits::One);
  EXPECT_FALSE(s.ctsFlow);
  EXPECT_FALSE(s.xonXoff);
  EXPECT_EQ(port->GetTimeouts().readFirstByteMs, 100u);
}

TEST_F(ComPortTest, RefusesWhatDoesNotOpenAndSaysWhy) {
  const std::string device = tracker_.DevicePath();
  platform::PortHandle held = serial::OpenComPort(device.c_str(), 115200);
  ASSERT_TRUE(held);
  const struct {
    const char* legend;
    const char* name;
    std::string why;
  } cases[] = {
      {"no item selected", "", "no port selected"},
      {"no name at all", nullptr, "no port selected"},
      {"a device that is not there", "/dev/no-such-tracker", "/dev/no-such-tracker: no such device (unplugged?)"},
      {"no terminal: refuses the break", "/dev/null", "/dev/null: not a serial port (it refuses a break)"},
      {"a name over 59 characters", "/dev/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "port name longer than 59 characters"},
      // Held in this very process, which the diagnosis then names.
      {"already held", device.c_str(), device + ": in use by serial_tests (pid " + std::to_string(getpid()) + ")"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(serial::OpenComPort(c.name, 115200, &why)) << c.legend;
    EXPECT_EQ(why, c.why) << c.legend;
  }
  EXPECT_FALSE(serial::OpenComPort("/dev/no-such-tracker", 115200)) << "the cause is optional";
}

TEST_F(ComPortTest, OpeningDiscardsWhatWasWaiting) {
  tracker_.SendFromTracker("stale bytes\r\n");
  platform::Sleep(50);
  platform::PortHandle port = serial::OpenComPort(tracker_.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  std::uint32_t waiting = 99;
  ASSERT_TRUE(port->BytesWaiting(&waiting));
  EXPECT_EQ(waiting, 0u);
}

TEST_F(ComPortTest, ReadWithNothingPendingReturnsEmptyAfterAbout100Ms) {
  platform::PortHandle port = serial::OpenComPort(tracker_.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  char buffer[64];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
  EXPECT_GE(ElapsedMs(start), 90);
  EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(ComPortTest, ChangeBaudRateSetsTheSpeedAndLogsInRed) {
  platform::PortHandle port = serial::OpenComPort(tracker_.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  RecordingLog log;
  EXPECT_TRUE(serial::ChangeBaudRate(log, port, 4800));
  EXPECT_EQ(tracker_.ToolLineSpeed(), 4800u);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].text, "Change BaudRate ---> 4800\r\n");
  EXPECT_EQ(log.Entries()[0].colour, platform::Rgb(255, 0, 0));
}

TEST_F(ComPortTest, ChangeBaudRateRightAfterAWriteLosesNothingOfIt) {
  platform::PortHandle port = serial::OpenComPort(tracker_.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  RecordingLog log;
  constexpr int kChanges = 20;
  for (int i = 0; i < kChanges; ++i) {
    port->Write("qz+EPO\r");
    ASSERT_TRUE(serial::ChangeBaudRate(log, port, i % 2 == 0 ? 19200 : 115200));
  }
  auto count = [&] {
    std::string all;
    for (const auto& w : tracker_.ToolWrites()) all += w.bytes;
    int found = 0;
    for (std::size_t at = all.find("qz+EPO\r"); at != std::string::npos; at = all.find("qz+EPO\r", at + 1)) ++found;
    return found;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (count() < kChanges && std::chrono::steady_clock::now() < deadline) platform::Sleep(10);
  EXPECT_EQ(count(), kChanges) << "each command reached the line before its speed change";
}

TEST_F(ComPortTest, ChangeBaudRateOnAPortRefusingTheBreakChangesNothing) {
  platform::PortHandle notATerminal = platform::SerialPort::Open("/dev/null", nullptr);
  ASSERT_TRUE(notATerminal);
  RecordingLog log;
  EXPECT_FALSE(serial::ChangeBaudRate(log, notATerminal, 4800));
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_TRUE(notATerminal->IsOpen()) << "the owner closes it";
}

}  // namespace
