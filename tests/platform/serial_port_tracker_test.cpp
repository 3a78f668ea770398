// The serial port on Windows against a tracker on a COM port: a real one on a
// PC, or, under wine, the simulated tracker (qzsim, in its default prompt
// mode) on a Linux pseudo-terminal mapped to a COM port of the wine prefix
// (tools/test-windows). QZ_TEST_TRACKER names the port.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "tests/support/port_reading.h"

namespace {

using platform::PortError;
using platform::SerialPort;

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class TrackerPort : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("QZ_TEST_TRACKER");
    if (name == nullptr || *name == '\0')
      GTEST_SKIP() << "QZ_TEST_TRACKER names no COM port with a tracker (tools/test-windows gives one)";
    path_ = *platform::DevicePathForPort(name);
    PortError error = PortError::Other;
    std::string why;
    port_ = SerialPort::Open(path_, &error, &why);
    ASSERT_TRUE(port_) << why;
    platform::LineSettings settings;
    settings.baudRate = 115200;
    settings.dtrOn = false;
    settings.rtsOn = false;
    ASSERT_EQ(port_->SetLineSettings(settings), PortError::None);
    port_->SetTimeouts({100, 100});
    ASSERT_TRUE(port_->Purge(true, true));
  }

  std::string path_;
  std::shared_ptr<SerialPort> port_;
};

TEST_F(TrackerPort, ReadsWaitAsLongAsAskedForAFirstByte) {
  const struct {
    const char* legend;
    std::uint32_t waitMs;
    long atLeastMs, atMostMs;
  } cases[] = {
      {"no wait returns at once", 0, 0, 50},
      {"the tool's 100 ms", 100, 90, 400},
      {"half a second", 500, 490, 900},
  };
  for (const auto& c : cases) {
    port_->SetTimeouts({c.waitMs, 100});
    char buffer[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_->Read(buffer, sizeof buffer), 0) << c.legend;
    const long took = ElapsedMs(start);
    EXPECT_GE(took, c.atLeastMs) << c.legend;
    EXPECT_LE(took, c.atMostMs) << c.legend;
  }
}

TEST_F(TrackerPort, AnAnswerIsReadAsSoonAsItComesAndWhole) {
  port_->SetTimeouts({3000, 100});
  ASSERT_EQ(port_->Write("ati\r"), 4);
  char first[1];
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(port_->Read(first, 1), 1);
  EXPECT_LT(ElapsedMs(start), 1000) << "not the whole time-out";
  const std::string answer = std::string(first, 1) + ReadUntil(*port_, "OK\r\n", 3000);
  EXPECT_NE(answer.find("SIEMENS"), std::string::npos) << answer;
  EXPECT_NE(answer.find("OK\r\n"), std::string::npos) << answer;
}

TEST_F(TrackerPort, AWaitForInputKeepsTheByteItTookAndAPurgeDropsIt) {
  ASSERT_EQ(port_->Write("ati\r"), 4);
  ASSERT_TRUE(port_->WaitReadable(3000));
  std::uint32_t waiting = 0;
  ASSERT_TRUE(port_->BytesWaiting(&waiting));
  EXPECT_GE(waiting, 1u) << "the byte the wait took counts";
  const std::string answer = ReadUntil(*port_, "OK\r\n", 3000);
  EXPECT_NE(answer.find("SIEMENS"), std::string::npos) << "nothing lost: " << answer;

  ASSERT_EQ(port_->Write("ati\r"), 4);
  ASSERT_TRUE(port_->WaitReadable(3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(port_->Purge(true, false));
  ASSERT_TRUE(port_->BytesWaiting(&waiting));
  EXPECT_EQ(waiting, 0u);
  port_->SetTimeouts({0, 100});
  char buffer[64];
  EXPECT_EQ(port_->Read(buffer, sizeof buffer), 0);
}

TEST_F(TrackerPort, CloseEndsAWaitingReadAtOnce) {
  port_->SetTimeouts({20000, 100});
  long result = 0;
  std::chrono::steady_clock::time_point ended;
  std::thread reader([&] {
    char buffer[64];
    result = port_->Read(buffer, sizeof buffer);
    ended = std::chrono::steady_clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto closed = std::chrono::steady_clock::now();
  port_->Close();
  reader.join();
  EXPECT_EQ(result, -1);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - closed).count(), 200);
  EXPECT_FALSE(port_->IsOpen());
  EXPECT_FALSE(port_->IsLost()) << "closed, not lost";
}

TEST_F(TrackerPort, SpeedsAreReadBackAndABreakIsSent) {
  const std::uint32_t speeds[] = {4800, 19200, 9600, 115200};
  for (std::uint32_t speed : speeds) {
    platform::LineSettings settings;
    settings.baudRate = speed;
    ASSERT_EQ(port_->SetLineSettings(settings), PortError::None) << speed;
    platform::LineSettings read;
    ASSERT_TRUE(port_->GetLineSettings(&read)) << speed;
    EXPECT_EQ(read.baudRate, speed);
    EXPECT_EQ(read.byteSize, 8);
  }
  EXPECT_TRUE(port_->SetBreak(true));
  EXPECT_TRUE(port_->SetBreak(false));
  EXPECT_TRUE(port_->Drain(1000));
}

// Wine lets a second program open a COM port; Windows refuses it.
TEST_F(TrackerPort, ASecondOpenIsRefused) {
  if (UnderWine()) GTEST_SKIP() << "Windows-only: wine does not refuse a second open of a COM port";
  PortError error = PortError::None;
  std::string why;
  EXPECT_FALSE(SerialPort::Open(path_, &error, &why));
  EXPECT_EQ(error, PortError::AccessDenied);
  EXPECT_EQ(why, path_ + ": in use by another program");
}

TEST(SerialPortOpen, APortThatIsNotThereIsUnplugged) {
  PortError error = PortError::None;
  std::string why;
  EXPECT_FALSE(SerialPort::Open("\\\\.\\COM250", &error, &why));
  EXPECT_EQ(error, PortError::NotFound);
  EXPECT_EQ(why, "\\\\.\\COM250: no such device (unplugged?)");
}

}  // namespace
