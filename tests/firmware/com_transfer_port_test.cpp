#include "firmware/com_transfer_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "firmware/transfer_result.h"
#include "platform/line_speed.h"
#include "platform/port_names.h"
#include "serial/com_port.h"
#include "tests/support/port_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal: the port under test opens the slave side, the test plays
// the device on the master side.
class TransferPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    termios raw{};
    cfmakeraw(&raw);
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, &raw, nullptr), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    path_ = name;
  }
  void TearDown() override {
    platform::ClearPortAliases();
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void OpenAndConfigure(firmware::CComTransferPort& port) {
    ASSERT_EQ(port.Open(path_.c_str()), 0);
    ASSERT_EQ(port.Configure(115200), 0);
  }
  void DeviceSends(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string DeviceReceives(int milliseconds = 100) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    char buffer[4096];
    while (Clock::now() < deadline) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      } else {
        usleep(1000);
      }
    }
    return got;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
};

TEST_F(TransferPortTest, OpenResolvesNamesLikeTheMainWindowAndMapsFailures) {
  platform::SetPortAlias("COM7", path_);
  const struct {
    const char* legend;
    std::string name;
    std::int32_t result;
  } cases[] = {
      {"an alias", "COM7", 0},
      {"a device path", path_, 0},
      {"a device that does not exist", "/dev/qz-no-such-port", firmware::ERR_PORT_NOT_FOUND},
      {"a name over 59 characters", "/dev/" + std::string(55, 'x'), firmware::ERR_PORT_NOT_FOUND},
      {"something that is no device", "/", firmware::ERR_PORT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    firmware::CComTransferPort port;
    EXPECT_EQ(port.Open(c.name.c_str()), c.result);
  }
}

TEST_F(TransferPortTest, OpenIsExclusive) {
  platform::PortHandle mainWindow = serial::OpenComPort(path_.c_str(), 115200);
  ASSERT_TRUE(mainWindow);
  firmware::CComTransferPort port;
  EXPECT_EQ(port.Open(path_.c_str()), firmware::ERR_PORT_ACCESS) << "held by the main window";
  mainWindow->Close();
  ASSERT_EQ(port.Open(path_.c_str()), 0);
  firmware::CComTransferPort second;
  EXPECT_EQ(second.Open(path_.c_str()), firmware::ERR_PORT_ACCESS) << "held by another transfer";
  port.Close();
  EXPECT_EQ(second.Open(path_.c_str()), 0) << "Close released it";
}

TEST_F(TransferPortTest, CloseIsHarmlessAndEndsEveryOperation) {
  firmware::CComTransferPort never;
  never.Close();
  never.Close();
  char byte = 0;
  EXPECT_EQ(never.Configure(115200), firmware::ERR_PORT);
  EXPECT_EQ(never.Read(&byte, 1, 0), firmware::ERR_PORT_READ);
  EXPECT_EQ(never.Write("x", 1, 0), firmware::ERR_PORT_WRITE);

  firmware::CComTransferPort port;
  OpenAndConfigure(port);
  port.Close();
  port.Close();
  EXPECT_EQ(port.Read(&byte, 1, 100), firmware::ERR_PORT_READ);
  EXPECT_EQ(port.Write("x", 1, 100), firmware::ERR_PORT_WRITE);
}

TEST_F(TransferPortTest, ConfigureSets8N1AtTheSpeedOrRefusesIt) {
  firmware::CComTransferPort port;
  ASSERT_EQ(port.Open(path_.c_str()), 0);
  EXPECT_EQ(port.Configure(0), firmware::ERR_PORT_SETTINGS) << "a speed the driver refuses";
  EXPECT_EQ(port.Write("still open", 10, 100), 10);
  EXPECT_EQ(DeviceReceives(), "still open");

  ASSERT_EQ(port.Configure(57600), 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(platform::GetTerminalSpeed(slave_), 57600u);
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
}

TEST_F(TransferPortTest, ConfigureDropsStaleInputButNotWhatWasJustSent) {
  // The update request "1" goes out through the main window's port a moment
  // before the transfer port opens; it must still reach the device.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    DeviceSends("stale");
    usleep(2000);
    platform::PortHandle request = serial::OpenComPort(path_.c_str(), 115200);
    ASSERT_TRUE(request);
    request->Write("1", 1);
    request->Close();
    firmware::CComTransferPort port;
    OpenAndConfigure(port);
    char byte = 0;
    EXPECT_EQ(port.Read(&byte, 1, 0), 0) << "input from before is gone";
    EXPECT_EQ(DeviceReceives(20), "1");
  }
}

TEST_F(TransferPortTest, ReadTakesAByteAsSoonAsItArrives) {
  firmware::CComTransferPort port;
  OpenAndConfigure(port);
  char byte = 0;

  auto start = Clock::now();
  EXPECT_EQ(port.Read(&byte, 1, 0), 0);
  EXPECT_LT(ElapsedMs(start), 5) << "time-out 0: one attempt, no pause";

  start = Clock::now();
  EXPECT_EQ(port.Read(&byte, 1, 100), 0);
  EXPECT_GE(ElapsedMs(start), 95);
  EXPECT_LT(ElapsedMs(start), 300);

  std::thread device([this] {
    usleep(150000);
    DeviceSends("A");
  });
  start = Clock::now();
  EXPECT_EQ(port.Read(&byte, 1, 500), 1);
  const long took = ElapsedMs(start);
  device.join();
  EXPECT_EQ(byte, 'A');
  EXPECT_GE(took, 145);
  EXPECT_LT(took, 150 + 40) << "within a few ms of the byte, not after the whole 500 ms";
}

TEST_F(TransferPortTest, WriteReturnsWhatFitsAndWaitsForRoom) {
  firmware::CComTransferPort port;
  OpenAndConfigure(port);
  const std::string block(64 * 1024, 'x');
  const std::int32_t first = port.Write(block.data(), static_cast<std::int32_t>(block.size()), 50);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, static_cast<std::int32_t>(block.size())) << "the device is not reading: only part fits";
  while (port.Write(block.data(), 1024, 20) > 0) {
  }

  auto start = Clock::now();
  EXPECT_EQ(port.Write(block.data(), 1024, 50), 0) << "full: nothing within the time-out";
  EXPECT_GE(ElapsedMs(start), 45);

  std::thread device([this] {
    usleep(100000);
    DeviceReceives(50);
  });
  start = Clock::now();
  EXPECT_GT(port.Write(block.data(), 1024, 1000), 0);
  const long took = ElapsedMs(start);
  device.join();
  EXPECT_LT(took, 400) << "written once the device made room";
}

TEST_F(TransferPortTest, LostDeviceFailsReadsAndWrites) {
  firmware::CComTransferPort port;
  OpenAndConfigure(port);
  close(master_);
  master_ = -1;
  char byte = 0;
  EXPECT_EQ(port.Read(&byte, 1, 100), firmware::ERR_PORT_READ);
  EXPECT_EQ(port.Write("x", 1, 100), firmware::ERR_PORT_WRITE);
}

}  // namespace
