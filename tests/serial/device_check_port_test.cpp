// The device check on Windows against trackers on COM ports, with the outcome
// the Linux build's check has against the same modes of the simulated tracker
// (device_check_test.cpp): under wine, qzsim on Linux pseudo-terminals mapped
// to COM ports of the wine prefix (tools/test-windows); on a PC, real trackers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "serial/com_port.h"
#include "serial/device_check.h"
#include "tests/support/port_reading.h"

namespace {

TEST(DeviceCheckOnComPort, FindsAPromptModuleAndNoneThatIsSilentOrSplitsItsAnswer) {
  const struct {
    const char* variable;  // names the COM port of a tracker in this mode
    bool found;
    long atLeastMs, atMostMs;
  } modes[] = {
      {"QZ_TEST_TRACKER", true, 0, 1000},           // prompt: found in the first listen
      {"QZ_TEST_SPLIT_TRACKER", false, 2000, 10000},  // SIEMENS and OK in separate reads
      {"QZ_TEST_SILENT_TRACKER", false, 2000, 10000},  // two listens, the pause after "2"
  };
  int checked = 0;
  for (const auto& m : modes) {
    const char* name = std::getenv(m.variable);
    if (name == nullptr || *name == '\0') continue;
    ++checked;
    std::string why;
    platform::PortHandle port = serial::OpenComPort(name, 115200, &why);
    ASSERT_TRUE(port) << m.variable << ": " << why;
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    const bool found =
        serial::CheckForDevice(port, [](platform::WorkerThread& t, std::uint32_t ms) { return t.Wait(ms); }, &answer);
    const long took = ElapsedMs(start);
    port->Close();
    EXPECT_EQ(found, m.found) << m.variable;
    if (m.found) EXPECT_NE(answer.find("SIEMENS"), std::string::npos) << answer;
    EXPECT_GE(took, m.atLeastMs) << m.variable;
    EXPECT_LE(took, m.atMostMs) << m.variable;
  }
  if (checked == 0) GTEST_SKIP() << "QZ_TEST_TRACKER and the others name no COM port (tools/test-windows gives them)";
}

}  // namespace
