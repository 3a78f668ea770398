#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/line_speed.h"
#include "tests/support/port_reading.h"

namespace {

using platform::PortError;
using platform::SerialPort;

// A pseudo-terminal pair: the port under test opens the slave side, the test
// plays the device on the master side.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  std::shared_ptr<SerialPort> OpenRaw(std::uint32_t readFirstByteMs = 100) {
    PortError error;
    auto port = SerialPort::Open(path_, &error);
    EXPECT_TRUE(port) << "open " << path_;
    if (!port) return port;
    platform::LineSettings settings;
    EXPECT_TRUE(port->GetLineSettings(&settings));
    settings.baudRate = 115200;
    settings.xonXoff = false;
    EXPECT_EQ(port->SetLineSettings(settings), PortError::None);
    port->SetTimeouts({readFirstByteMs, 100});
    return port;
  }
  void DeviceSends(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string DeviceReads() {
    std::string got;
    char buffer[256];
    usleep(20000);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
};

TEST_F(PtyPort, OpenIsExclusiveAlsoAcrossProcesses) {
  auto first = OpenRaw();
  PortError error = PortError::None;
  EXPECT_FALSE(SerialPort::Open(path_, &error));
  EXPECT_EQ(error, PortError::AccessDenied);

  pid_t child = fork();
  if (child == 0) {
    PortError childError;
    _exit(!SerialPort::Open(path_, &childError) && childError == PortError::AccessDenied ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the port";

  first->Close();
  EXPECT_TRUE(SerialPort::Open(path_, &error)) << "closing released it";
}

// Run as root, the other program drops to nobody first: root passes the
// terminal's exclusive mode by design.
bool OtherProgramWithoutLockOpens(const std::string& path) {
  if (geteuid() == 0 && chmod(path.c_str(), 0666) != 0) return true;
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    _exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PtyPort, ProgramTakingNoLockIsKeptOutUntilClose) {
  auto port = OpenRaw();
  EXPECT_FALSE(OtherProgramWithoutLockOpens(path_));
  port->Close();
  EXPECT_TRUE(OtherProgramWithoutLockOpens(path_)) << "the exclusive mode outlived the port";
}

TEST(SerialPortOpen, MissingDeviceIsNotFound) {
  PortError error = PortError::None;
  EXPECT_FALSE(SerialPort::Open("/dev/no-such-tracker", &error));
  EXPECT_EQ(error, PortError::NotFound);
}

TEST(SerialPortOpen, NonTerminalRefusesBreakAndSettings) {
  auto port = SerialPort::Open("/dev/null", nullptr);
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->SetBreak(true));
  platform::LineSettings settings;
  EXPECT_FALSE(port->GetLineSettings(&settings));
}

TEST_F(PtyPort, BreakPulseWorks) {
  auto port = OpenRaw();
  EXPECT_TRUE(port->SetBreak(true));
  EXPECT_TRUE(port->SetBreak(false));
}

TEST_F(PtyPort, LineSettingsTakeSpeedAndFraming) {
  auto port = OpenRaw();
  struct Case {
    std::uint32_t rate;
    PortError expected;
  } cases[] = {{4800, PortError::None}, {19200, PortError::None}, {115200, PortError::None},
               {250000, PortError::None}, {0, PortError::InvalidParameter}};
  for (const Case& c : cases) {
    platform::LineSettings s;
    ASSERT_TRUE(port->GetLineSettings(&s));
    s.baudRate = c.rate;
    EXPECT_EQ(port->SetLineSettings(s), c.expected) << c.rate;
    if (c.expected == PortError::None) {
      EXPECT_EQ(platform::GetTerminalSpeed(master_), c.rate) << "device sees " << c.rate;
    }
  }
  termios tio{};
  ASSERT_EQ(tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(PtyPort, ReadWithNothingPendingReturnsEmptyAfterAbout100Ms) {
  auto port = OpenRaw(100);
  char buffer[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
  EXPECT_GE(ElapsedMs(start), 90);
  EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(PtyPort, ReadReturnsWhenTheFirstByteArrives) {
  auto port = OpenRaw(5000);
  std::thread device([this] {
    usleep(50000);
    DeviceSends("x");
  });
  char buffer[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 1);
  EXPECT_LT(ElapsedMs(start), 2000);
  device.join();
}

TEST_F(PtyPort, ReadAtOnceModeDoesNotWait) {
  auto port = OpenRaw(0);
  char buffer[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
  EXPECT_LT(ElapsedMs(start), 50);
}

TEST_F(PtyPort, QueueCountPurgeAndWrite) {
  auto port = OpenRaw();
  DeviceSends("hello");
  usleep(20000);
  std::uint32_t waiting = 0;
  ASSERT_TRUE(port->BytesWaiting(&waiting));
  EXPECT_EQ(waiting, 5u);
  EXPECT_TRUE(port->Purge(true, false));
  ASSERT_TRUE(port->BytesWaiting(&waiting));
  EXPECT_EQ(waiting, 0u);
  EXPECT_EQ(port->Write("ati\r"), 4);
  EXPECT_EQ(DeviceReads(), "ati\r");
  EXPECT_TRUE(port->Drain(500));
}

TEST_F(PtyPort, DeviceGoneIsLostAndFailsTheQueueCheck) {
  auto port = OpenRaw();
  EXPECT_FALSE(port->IsLost());
  close(master_);
  master_ = -1;
  EXPECT_TRUE(port->IsLost()) << "seen before any operation failed";
  std::uint32_t waiting = 0;
  EXPECT_FALSE(port->BytesWaiting(&waiting));
  port->Close();
  EXPECT_TRUE(port->IsLost()) << "still known after Close";

  auto closed = SerialPort::Open("/dev/null", nullptr);
  ASSERT_TRUE(closed);
  closed->Close();
  EXPECT_FALSE(closed->IsLost()) << "closed by its owner is not lost";
}

TEST_F(PtyPort, CloseEndsAWaitingReadAtOnce) {
  auto port = OpenRaw(60000);
  std::thread reader([&] {
    char buffer[4];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
  });
  usleep(50000);
  auto start = std::chrono::steady_clock::now();
  port->Close();
  reader.join();
  EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(PtyPort, ClosedHandleNeverReachesAFileThatReusedItsNumber) {
  auto port = OpenRaw();
  port->Close();
  char name[] = "/tmp/qz-reuse-XXXXXX";
  int reused = mkstemp(name);  // most likely gets the number the port had
  ASSERT_GE(reused, 0);
  EXPECT_EQ(port->Write("ati\r"), -1);
  char buffer[4];
  EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
  std::uint32_t waiting;
  EXPECT_FALSE(port->BytesWaiting(&waiting));
  EXPECT_FALSE(port->Purge(true, true));
  EXPECT_FALSE(port->SetBreak(true));
  EXPECT_EQ(lseek(reused, 0, SEEK_END), 0) << "nothing was written to the new file";
  close(reused);
  unlink(name);
  port->Close();  // a second close is harmless
}

}  // namespace
