#include "app/find_prolific_ports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/port_names.h"
#include "tests/discovery/fake_sysfs.h"
#include "tests/discovery/recording_port_list.h"

namespace platform {

bool operator==(const UsbSerialDevice& a, const UsbSerialDevice& b) {
  return a.vendor == b.vendor && a.product == b.product && a.serial == b.serial && a.tty == b.tty &&
         a.byIdName == b.byIdName && a.location == b.location && a.byPathName == b.byPathName;
}

void PrintTo(const UsbSerialDevice& d, std::ostream* out) {
  *out << d.vendor << ":" << d.product << " '" << d.serial << "' " << d.tty << " " << d.byIdName << " at "
       << d.location << " " << d.byPathName;
}

}  // namespace platform

namespace {

using platform::UsbSerialDevice;
using Layout = FakeSysfs::Layout;

TEST(UsbSerialLister, ListsEachPortWithItsDeviceAndStableName) {
  FakeSysfs sysfs;
  sysfs.AddDevice("usb1", "1d6b", "0002", "", "");  // the root hub: no port
  sysfs.AddDevice("1-1.1", "067b", "2303", "", "ttyUSB5", Layout::TtyNotMadeYet);
  sysfs.AddDevice("1-1.2", "067b", "2303", "", "ttyUSB10");
  sysfs.AddDevice("1-1.3", "0403", "6001", "A600eXYZ", "ttyUSB2");
  sysfs.AddDevice("1-1.4", "067b", "23a3", "BWDUb10H", "ttyUSB0");
  sysfs.AddDevice("2-1", "2341", "0043", "", "ttyACM0", Layout::ModemClass);
  const std::string byId =
      sysfs.AddStableName("usb-Prolific_Technology_Inc._USB-Serial_Controller_BWDUb10H-if00-port0", "ttyUSB0");
  sysfs.AddStableName("usb-stale-link-if00-port0", "ttyUSB9");
  const std::string byPath = sysfs.AddPathName("pci-0000:00:14.0-usb-0:1.4:1.0-port0", "ttyUSB0");

  const std::vector<UsbSerialDevice> expected = {
      {"2341", "0043", "", "ttyACM0", "", "2-1", ""},
      {"067b", "23a3", "BWDUb10H", "ttyUSB0", byId, "1-1.4", byPath},  // where it is plugged in, by its place
      {"0403", "6001", "A600eXYZ", "ttyUSB2", "", "1-1.3", ""},
      {"067b", "2303", "", "ttyUSB10", "", "1-1.2", ""},  // numbers compare as numbers
  };
  EXPECT_EQ(sysfs.Lister().List(), expected);

  sysfs.RemoveDevice("1-1.4");
  EXPECT_EQ(sysfs.Lister().List().size(), 3u) << "unplugged";
  EXPECT_TRUE(platform::UsbSerialLister("/nonexistent/bus/usb/devices", "/nonexistent").List().empty());
}

TEST(ProlificCable, IsTheFamilyThePl2303DriverBinds) {
  const struct {
    const char* vendor;
    const char* product;
    bool cable;
  } cases[] = {
      {"067b", "2303", true},  {"067b", "23a3", true},  {"067b", "23b3", true},  {"067b", "23c3", true},
      {"067b", "23d3", true},  {"067b", "23e3", true},  {"067b", "23f3", true},  {"067b", "2304", false},
      {"067b", "23A3", false},  // the kernel writes its IDs in lower case
      {"0557", "2303", false},  {"0403", "6001", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::IsProlificCable({c.vendor, c.product, "", "ttyUSB0", ""}), c.cable) << c.vendor << ":" << c.product;
}

TEST(ProlificPorts, StartUpListsTheCablesLastFoundOnTopAndSelected) {
  FakeSysfs sysfs;
  sysfs.AddDevice("1-1.1", "067b", "2303", "", "ttyUSB1", Layout::TtyNotMadeYet);
  sysfs.AddDevice("1-1.2", "067b", "2303", "", "ttyUSB0");
  sysfs.AddDevice("1-1.3", "0403", "6001", "", "ttyUSB2");
  sysfs.AddDevice("1-1.4", "067b", "23d3", "CAFE", "ttyUSB3");
  const std::string byId = sysfs.AddStableName("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB0");
  RecordingPortList ports;
  app::ProlificPorts().Follow(sysfs.Lister().List(), 0, ports);
  EXPECT_EQ(ports.items, (std::vector<std::string>{"ttyUSB3:", "ttyUSB0:"}));
  EXPECT_EQ(ports.selected, 0);
  EXPECT_EQ(ports.toolTips, (std::vector<std::string>{"USB 067b:23d3, serial CAFE", byId})) << "no stable name: the USB identity";
  EXPECT_EQ(ports.ports, (std::vector<session::PortEntry>{{"ttyUSB3", ""}, {"ttyUSB0", byId}}))
      << "each item opens its tty, and carries its stable name";
  EXPECT_EQ(platform::DevicePathForPort("ttyUSB3"), "/dev/ttyUSB3");

  RecordingPortList none;
  app::ProlificPorts().Follow({}, 0, none);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.selected, -1);
}

UsbSerialDevice Cable(const std::string& tty, const std::string& byId = "by-id") {
  return {"067b", "2303", "", tty, byId.empty() ? "" : "/dev/serial/by-id/" + byId + "-" + tty};
}

// Cables come and go below an extra port (index 0) and above "COM1:".
TEST(ProlificPorts, FollowsCablesPluggedAndUnplugged) {
  const struct Step {
    const char* legend;
    std::string userSelects;  // before the step; empty: the selection stays
    std::vector<UsbSerialDevice> attached;
    std::vector<std::string> items;
    std::string selected;
  } steps[] = {
      {"a cable plugged in goes below the extra port and is selected", "", {Cable("ttyUSB0")},
       {"/dev/pts/9", "ttyUSB0:", "COM1:"}, "ttyUSB0:"},
      {"a second cable goes on top of the cables and is selected", "/dev/pts/9", {Cable("ttyUSB0"), Cable("ttyUSB1")},
       {"/dev/pts/9", "ttyUSB1:", "ttyUSB0:", "COM1:"}, "ttyUSB1:"},
      {"nothing changed: nothing moves", "COM1:", {Cable("ttyUSB0"), Cable("ttyUSB1")},
       {"/dev/pts/9", "ttyUSB1:", "ttyUSB0:", "COM1:"}, "COM1:"},
      {"another cable unplugged: the selection stays", "ttyUSB0:", {Cable("ttyUSB0")},
       {"/dev/pts/9", "ttyUSB0:", "COM1:"}, "ttyUSB0:"},
      {"other makers' ports are not listed", "", {Cable("ttyUSB0"), {"0403", "6001", "", "ttyUSB1", ""}, Cable("ttyUSB2")},
       {"/dev/pts/9", "ttyUSB2:", "ttyUSB0:", "COM1:"}, "ttyUSB2:"},
      {"the selected cable unplugged: the top cable is selected", "ttyUSB0:", {Cable("ttyUSB2")},
       {"/dev/pts/9", "ttyUSB2:", "COM1:"}, "ttyUSB2:"},
      {"the last cable unplugged: nothing is selected", "", {}, {"/dev/pts/9", "COM1:"}, "<none>"},
      {"a cable plugged in takes the selection from the extra port", "/dev/pts/9", {Cable("ttyUSB0")},
       {"/dev/pts/9", "ttyUSB0:", "COM1:"}, "ttyUSB0:"},
      {"re-plugged under another name: the old entry goes", "", {Cable("ttyUSB1")},
       {"/dev/pts/9", "ttyUSB1:", "COM1:"}, "ttyUSB1:"},
  };
  RecordingPortList ports;
  ports.items = {"/dev/pts/9", "COM1:"};
  ports.toolTips = {"", ""};
  ports.ports = {{"/dev/pts/9", ""}, {"COM1", ""}};
  ports.selected = 0;
  app::ProlificPorts cables;
  for (const Step& step : steps) {
    if (!step.userSelects.empty())
      ports.selected = static_cast<int>(std::find(ports.items.begin(), ports.items.end(), step.userSelects) - ports.items.begin());
    cables.Follow(step.attached, 1, ports);
    EXPECT_EQ(ports.items, step.items) << step.legend;
    EXPECT_EQ(ports.SelectedText(), step.selected) << step.legend;
  }
}

TEST(ProlificPorts, StableNameMadeAfterThePortBecomesItsToolTip) {
  RecordingPortList ports;
  app::ProlificPorts cables;
  cables.Follow({Cable("ttyUSB0", "")}, 0, ports);
  EXPECT_EQ(ports.toolTips, std::vector<std::string>{"USB 067b:2303"});
  EXPECT_EQ(ports.ports, (std::vector<session::PortEntry>{{"ttyUSB0", ""}}));
  ports.SelectItem(-1);
  cables.Follow({Cable("ttyUSB0")}, 0, ports);
  EXPECT_EQ(ports.toolTips, std::vector<std::string>{Cable("ttyUSB0").byIdName});
  EXPECT_EQ(ports.ports, (std::vector<session::PortEntry>{{"ttyUSB0", Cable("ttyUSB0").byIdName}}));
  EXPECT_EQ(ports.selected, -1) << "the same cable: the selection is the user's";
}

}  // namespace
