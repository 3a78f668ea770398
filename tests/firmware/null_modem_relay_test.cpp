#include "sim/null_modem_relay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "serial/com_port.h"
#include "tests/firmware/program_runner.h"
#include "tests/firmware/test_image.h"
#include "tests/support/port_reading.h"

namespace {

// The far device: a pseudo-terminal whose master side the test plays.
struct FarDevice {
  FarDevice() {
    termios raw{};
    cfmakeraw(&raw);
    char name[128];
    if (openpty(&master, &slave, name, &raw, nullptr) == 0) path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~FarDevice() {
    if (master >= 0) close(master);
    close(slave);
  }
  std::string Receive(std::size_t count, int milliseconds) {
    std::string got;
    char buffer[512];
    for (int waited = 0; got.size() < count && waited < milliseconds; waited += 5) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      usleep(5000);
    }
    return got;
  }
  int master = -1, slave = -1;
  std::string path;
};

TEST(NullModemRelay, CarriesBytesBothWays) {
  FarDevice far;
  sim::NullModemRelay relay;
  ASSERT_TRUE(relay.Start(far.path, false));
  platform::PortHandle tool = serial::OpenComPort(relay.ToolPath().c_str(), 115200);
  ASSERT_TRUE(tool);
  tool->Write("to the peer");
  EXPECT_EQ(far.Receive(11, 1000), "to the peer");
  ASSERT_EQ(write(far.master, "to the tool", 11), 11);
  EXPECT_EQ(ReadUntil(*tool, "tool", 1000), "to the tool");
}

TEST(NullModemRelay, ThrottledLineKeepsTheByteRateOf115200) {
  FarDevice far;
  sim::NullModemRelay relay;
  ASSERT_TRUE(relay.Start(far.path, true));
  platform::PortHandle tool = serial::OpenComPort(relay.ToolPath().c_str(), 115200);
  ASSERT_TRUE(tool);
  const std::string bytes = TestImage(5760);  // half a second of line
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(tool->Write(bytes), static_cast<long>(bytes.size()));
  EXPECT_TRUE(far.Receive(bytes.size(), 3000) == bytes);
  EXPECT_GE(ElapsedMs(start), 450);
  EXPECT_LT(ElapsedMs(start), 1500);

  // The peer's last words are still on the line when it hangs up.
  const std::string last = TestImage(2000) + "END";
  ASSERT_EQ(write(far.master, last.data(), last.size()), static_cast<ssize_t>(last.size()));
  usleep(20000);
  close(far.master);
  far.master = -1;
  EXPECT_TRUE(ReadUntil(*tool, "END", 2000) == last);
}

}  // namespace
