#include "platform/registry_sysfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/find_prolific_ports.h"
#include "platform/port_names.h"
#include "tests/discovery/recording_port_list.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryStatus;

const std::string kCables = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_067b&Pid_2303\\";

// A USB device tree laid out like sysfs: device folders under devices/, each
// with its interface folders, and the list folder bus/ of links to devices and
// interfaces.
class FakeSysfs : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qz-sysfs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(Bus());
    AddDevice("usb1", "1d6b", "0002", "");
    AddDevice("1-1.1", "067b", "2303", "");  // attached, its tty not made yet
    AddDevice("1-1.2", "067b", "2303", "ttyUSB0");
    AddDevice("1-1.3", "0403", "6001", "ttyUSB1");
    AddDevice("1-1.4", "067b", "2303", "ttyUSB3");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Bus() const { return root_ / "bus"; }

 private:
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& tty) {
    const fs::path device = root_ / "devices" / name;
    const std::string interface = name + ":1.0";
    fs::create_directories(device / interface / "power");
    if (!tty.empty()) fs::create_directories(device / interface / tty / "tty" / tty);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    fs::create_directory_symlink(fs::path("..") / "devices" / name, Bus() / name);
    fs::create_directory_symlink(fs::path("..") / "devices" / name / interface, Bus() / interface);
  }

  fs::path root_;
};

std::vector<std::string> SubkeyNames(const platform::IRegistryKey& key) {
  std::vector<std::string> names;
  std::string name;
  std::uint32_t index = 0;
  while (key.EnumKey(index++, 512, &name) == RegistryStatus::Ok) names.push_back(name);
  return names;
}

TEST_F(FakeSysfs, PresentsEachAttachedCableWithItsTty) {
  platform::ProlificSysfsRegistry registry(Bus().string());
  auto cables = registry.OpenKey(kCables);
  ASSERT_TRUE(cables);
  EXPECT_EQ(SubkeyNames(*cables), (std::vector<std::string>{"1-1.2", "1-1.4"}));

  auto instance = registry.OpenKey(kCables + "1-1.2");
  ASSERT_TRUE(instance);
  std::string name, data;
  ASSERT_EQ(instance->EnumValue(0, 512, 128, &name, &data), RegistryStatus::Ok);
  EXPECT_EQ(name, "FriendlyName");
  EXPECT_EQ(data, std::string("Prolific USB-to-Serial Comm Port (ttyUSB0)") + '\0');
  EXPECT_EQ(instance->EnumValue(1, 512, 128, &name, &data), RegistryStatus::NoMoreItems);

  EXPECT_FALSE(registry.OpenKey(kCables + "1-1.3")) << "another maker's cable";
  EXPECT_FALSE(registry.OpenKey(kCables + "1-1.1")) << "no tty yet";
  EXPECT_FALSE(registry.OpenKey(kCables + "1-1.2\\more"));
  EXPECT_FALSE(registry.OpenKey("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_0403&PID_6001"));
}

TEST_F(FakeSysfs, DiscoveryListsTheTtysNewestFirst) {
  platform::ProlificSysfsRegistry registry(Bus().string());
  RecordingPortList ports;
  FindProlificPorts(registry, ports);
  EXPECT_EQ(ports.items, (std::vector<std::string>{"ttyUSB3:", "ttyUSB0:"}));
  EXPECT_EQ(ports.selected, 0);
  EXPECT_EQ(platform::DevicePathForPort("ttyUSB3"), "/dev/ttyUSB3");
}

TEST(ProlificSysfsRegistry, NoDevicesFolderMeansNoCables) {
  platform::ProlificSysfsRegistry registry("/nonexistent/bus/usb/devices");
  EXPECT_FALSE(registry.OpenKey(kCables));
  RecordingPortList ports;
  FindProlificPorts(registry, ports);
  EXPECT_TRUE(ports.items.empty());
}

}  // namespace
