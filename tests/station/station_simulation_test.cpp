// The line station's simulated trackers, plugged in and pulled out, given
// faults and their labels typed by control lines, from the control FIFO too.
#include "station/station_simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "serial/com_port.h"
#include "tests/station/control_fifo.h"
#include "tests/support/port_reading.h"
#include "tests/support/qt_test_env.h"

namespace {

// The IMEI of socket 2: what "scan 2" types and what its tracker answers to at+gsn.
constexpr char kImei2[] = "354043051234575";

TEST(StationSimulation, ControlLinesPlugPullSetFaultsAndTypeLabels) {
  int changes = 0;
  station::StationSimulation simulation(3, [&] { ++changes; });
  std::string error;
  ASSERT_TRUE(simulation.Start(&error)) << error;
  std::vector<std::string> typed;
  // Catches typed labels in a list, so no window is needed to receive them.
  simulation.SetTyping([&](const std::string& label) { typed.push_back(label); });
  const struct {
    const char* line;
    const char* wrong;  // what the answer begins with; empty when done
  } cases[] = {
      {"plug 2", ""},
      {"  plug   3 ", ""},
      {"fault 1 silent", ""},
      {"label 35404305123456X", ""},
      {"scan 2", ""},
      {"unplug 3", ""},
      {"plug 1", ""},
      {"plug 4", "plug needs a tracker's number, 1 to 3"},
      {"unplug x", "unplug needs a tracker's number, 1 to 3"},
      {"plug 1 2", "plug N takes nothing more"},
      {"fault 2 wobbly", "fault N takes none, silent, alters-store"},
      {"label   ", "label needs the label's text"},
      {"reboot 1", "not a control line"},
  };
  // Compares only as much of the answer as `wrong` is long. What the accepted lines did is seen in
  // the counts and lists below.
  for (const auto& c : cases) EXPECT_EQ(simulation.Command(c.line).substr(0, std::strlen(c.wrong)), c.wrong) << c.line;
  // The five are plug 2, plug 3, fault 1, unplug 3 and plug 1. Typing a label changes no socket,
  // and neither does a refused line.
  EXPECT_EQ(changes, 5) << "each plug, pull and fault";
  EXPECT_EQ(typed, (std::vector<std::string>{"35404305123456X", kImei2}));

  // Cables() hands out the lister, the form the station takes; the second pair of brackets calls
  // it.
  const std::vector<platform::UsbSerialDevice> cables = simulation.Cables()();
  ASSERT_EQ(cables.size(), 2u);
  // Socket 2 took ttyUSB0 and socket 3 ttyUSB1; pulling 3 freed ttyUSB1 for socket 1. The tty thus
  // follows the order of plugging, while the location names the socket.
  EXPECT_EQ(cables[0].tty, "ttyUSB0");
  EXPECT_EQ(cables[0].location, "1-1.2");
  EXPECT_EQ(cables[1].tty, "ttyUSB1") << "the lowest number free again, as the kernel gives them";
  EXPECT_EQ(cables[1].location, "1-1.1");
  EXPECT_EQ(cables[1].vendor + ":" + cables[1].product, "067b:2303");
  EXPECT_TRUE(cables[1].byPathName.ends_with("-usb-0:1.1:1.0-port0")) << cables[1].byPathName;

  // Each socket's own IMEI, and the fault chosen before its plug-in.
  const std::string port2 = std::filesystem::canonical(cables[0].byPathName);
  EXPECT_TRUE(port2.starts_with("/dev/pts/")) << port2;
  platform::PortHandle answering = serial::OpenComPort(port2.c_str(), 115200);
  ASSERT_TRUE(answering);
  answering->Write("at+gsn\r");
  EXPECT_NE(ReadUntil(*answering, "OK\r\n", 3000).find(kImei2), std::string::npos);
  platform::PortHandle silent = serial::OpenComPort(std::filesystem::canonical(cables[1].byPathName).c_str(), 115200);
  ASSERT_TRUE(silent);
  silent->Write("at+gsn\r");
  // Silent means the port opens and takes the command, but no byte comes back, not even an echo.
  EXPECT_EQ(ReadUntil(*silent, "OK\r\n", 1000), "");

  // The same through the FIFO, a line in two writes.
  WriteControl(simulation.ControlPath(), "unplu");
  // The first write ended without a newline and its writer closed the FIFO, so "unplu" must be
  // kept until "g 2" completes it to "unplug 2".
  WriteControl(simulation.ControlPath(), "g 2\nplug 3\n");
  // "plug 3" stands after "unplug 2" in the FIFO, so once it has taken effect the pull is done too
  // and needs no wait of its own.
  ASSERT_TRUE(WaitUntil([&] { return simulation.Sockets()[2].tracker != nullptr; }, 3000));
  EXPECT_EQ(simulation.Sockets()[1].tracker, nullptr);
}

}  // namespace
