// Port discovery on Windows: the registry's USB device instances, written by
// each test into keys of its own under HKEY_CURRENT_USER (and, where the
// system lets it, the system's own keys).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/usb_serial_devices.h"

namespace {

// Keys of a test's own, removed when it ends.
class RegistryTree {
 public:
  RegistryTree(HKEY hive, std::string root) : hive_(hive), root_(std::move(root)) {}
  ~RegistryTree() { RegDeleteTreeA(hive_, root_.c_str()); }

  bool SetText(const std::string& key, const char* name, const std::string& text, DWORD type = REG_SZ) {
    HKEY created = nullptr;
    if (RegCreateKeyExA(hive_, (root_ + "\\" + key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const LONG result = RegSetValueExA(created, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(created);
    return result == ERROR_SUCCESS;
  }
  // A cable's instance with its port name.
  bool AddInstance(const std::string& device, const std::string& instance, const std::string& port) {
    return SetText("Enum\\USB\\" + device + "\\" + instance + "\\Device Parameters", "PortName", port);
  }
  // A port the system lists as present.
  bool AddPresent(const std::string& driverName, const std::string& port) {
    return SetText("SERIALCOMM", driverName.c_str(), port);
  }
  platform::UsbSerialLister Lister(const char* hive) const {
    return platform::UsbSerialLister(std::string(hive) + "\\" + root_ + "\\Enum\\USB",
                                     std::string(hive) + "\\" + root_ + "\\SERIALCOMM");
  }

 private:
  HKEY hive_;
  std::string root_;
};

std::string TestRoot() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("Software\\qz380test-tests\\") + test->name() + "-" + std::to_string(GetCurrentProcessId());
}

std::vector<std::string> Ports(const std::vector<platform::UsbSerialDevice>& devices) {
  std::vector<std::string> ports;
  for (const auto& d : devices) ports.push_back(d.tty);
  return ports;
}

TEST(UsbSerialRegistry, PresentInstancesInTheOrderOfTheirPortNumbers) {
  RegistryTree tree(HKEY_CURRENT_USER, TestRoot());
  struct Instance {
    const char* legend;
    const char* device;
    const char* instance;
    const char* port;
    bool present;
  };
  const Instance instances[] = {
      {"a cable without a serial number", "VID_067B&PID_2303", "5&1a2b3c4d&0&2", "COM4", true},
      {"another chip, the key's other spelling", "Vid_067b&Pid_23b3", "5&9f8e7d6c&0&1", "COM3", true},
      {"two digits sort after one", "VID_067B&PID_23A3", "A1B2C3", "COM12", true},
      {"a cable pulled out: its instance stays, its port is gone", "VID_067B&PID_2303", "5&0&0&3", "COM7", false},
      {"another maker's cable is listed too", "VID_0403&PID_6001", "FT123456", "COM5", true},
  };
  for (const Instance& i : instances) {
    ASSERT_TRUE(tree.AddInstance(i.device, i.instance, i.port)) << i.legend;
    if (i.present) {
      ASSERT_TRUE(tree.AddPresent(std::string("\\Device\\Serial") + i.port, i.port)) << i.legend;
    }
  }
  const std::vector<platform::UsbSerialDevice> found = tree.Lister("HKCU").List();
  EXPECT_EQ(Ports(found), (std::vector<std::string>{"COM3", "COM4", "COM5", "COM12"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].vendor, "067b");
  EXPECT_EQ(found[0].product, "23b3");
  EXPECT_EQ(found[0].serial, "") << "the system's made-up instance name is no serial number";
  EXPECT_EQ(found[0].byIdName, "USB\\Vid_067b&Pid_23b3\\5&9f8e7d6c&0&1");
  EXPECT_EQ(found[1].product, "2303");
  EXPECT_EQ(found[3].product, "23a3") << "lower case, as Linux reports it";
  EXPECT_EQ(found[3].serial, "A1B2C3");
  EXPECT_EQ(found[2].vendor, "0403");
}

TEST(UsbSerialRegistry, NothingWithoutTheKeysOrWithoutAPortName) {
  RegistryTree tree(HKEY_CURRENT_USER, TestRoot());
  EXPECT_TRUE(tree.Lister("HKCU").List().empty()) << "no key at all";
  ASSERT_TRUE(tree.AddPresent("\\Device\\Serial0", "COM3"));
  ASSERT_TRUE(tree.SetText("Enum\\USB\\VID_067B&PID_2303\\inst1\\Device Parameters", "PortName", "COM3", REG_EXPAND_SZ));
  ASSERT_TRUE(tree.SetText("Enum\\USB\\VID_067B&PID_2303\\inst2\\Device Parameters", "Other", "COM3"));
  ASSERT_TRUE(tree.AddInstance("ROOT_HUB30", "4&1&0", "COM3"));
  EXPECT_TRUE(tree.Lister("HKCU").List().empty()) << "a port name of another type, none, or a key with no IDs";
  EXPECT_TRUE(platform::UsbSerialLister("HKCR\\x", "HKCU\\y").List().empty()) << "a place of another hive";
}

// The keys a PL2303 driver writes, where the system keeps them. Writing them
// needs the rights of an administrator, which wine gives.
TEST(UsbSerialRegistry, TheSystemsOwnKeys) {
  const std::string instance = "qz380test-" + std::to_string(GetCurrentProcessId());
  HKEY probe = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_067B&PID_23C3", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &probe, nullptr) != ERROR_SUCCESS)
    GTEST_SKIP() << "HKEY_LOCAL_MACHINE may not be written here (an administrator's right)";
  RegCloseKey(probe);
  const std::string deviceKey = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_067B&PID_23C3";
  RegistryTree device(HKEY_LOCAL_MACHINE, deviceKey + "\\" + instance);
  ASSERT_TRUE(device.SetText("Device Parameters", "PortName", "COM41"));
  HKEY ports = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_WRITE, nullptr, &ports, nullptr),
            ERROR_SUCCESS);
  const std::string valueName = "\\Device\\" + instance;
  ASSERT_EQ(RegSetValueExA(ports, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("COM41"), 6),
            ERROR_SUCCESS);
  const std::vector<platform::UsbSerialDevice> found = platform::UsbSerialLister().List();
  RegDeleteValueA(ports, valueName.c_str());
  RegCloseKey(ports);
  const auto it = std::find_if(found.begin(), found.end(), [](const auto& d) { return d.tty == "COM41"; });
  ASSERT_NE(it, found.end());
  EXPECT_EQ(it->product, "23c3");
}

}  // namespace
