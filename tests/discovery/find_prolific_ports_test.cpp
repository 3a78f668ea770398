#include "app/find_prolific_ports.h"

#include <gtest/gtest.h>

#include "platform/registry_memory.h"
#include "tests/discovery/recording_port_list.h"

namespace {

using platform::RegistryText;

// As the registry stores it: upper case, which the tool's lower-case path still opens.
const std::string kCables = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_067B&PID_2303";

std::string Friendly(const std::string& port) { return "Prolific USB-to-Serial Comm Port (" + port + ")"; }

// Values of an instance, each the data as stored.
using Values = std::vector<std::string>;

Values Others(int count) {
  Values values;
  for (int i = 0; i < count; ++i) values.push_back(RegistryText("USB\\VID_067B&PID_2303&REV_0300"));
  return values;
}

Values operator+(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Values> NoPortInstances(int count) { return std::vector<Values>(count, Others(3)); }

std::vector<Values> operator+(std::vector<Values> a, const std::vector<Values>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct DiscoveryCase {
  const char* legend;
  std::vector<Values> instances;
  std::vector<std::string> expected;
};

TEST(FindProlificPorts, ListsTheCablesOfTheRegistry) {
  const DiscoveryCase cases[] = {
      {"no cable instance: nothing added", {}, {}},
      {"instances without the port text add nothing", NoPortInstances(2), {}},
      {"two cables: the one found last on top", {{RegistryText(Friendly("COM3"))}, {RegistryText(Friendly("COM4"))}},
       {"COM4:", "COM3:"}},
      {"two-digit port", {{RegistryText(Friendly("COM12"))}}, {"COM12:"}},
      {"other values before the port text are passed over", {Others(5) + Values{RegistryText(Friendly("COM5"))}},
       {"COM5:"}},
      {"the 40th value is read", {Others(39) + Values{RegistryText(Friendly("COM5"))}}, {"COM5:"}},
      {"the 41st value is not", {Others(40) + Values{RegistryText(Friendly("COM5"))}}, {}},
      {"the instance at index 29 is read", NoPortInstances(29) + std::vector<Values>{{RegistryText(Friendly("COM6"))}},
       {"COM6:"}},
      {"the one at index 30 is not", NoPortInstances(30) + std::vector<Values>{{RegistryText(Friendly("COM6"))}}, {}},
      {"one entry per instance: the first port value ends its scan",
       {{RegistryText(Friendly("COM5")), RegistryText(Friendly("COM6"))}},
       {"COM5:"}},
      {"text not at the start: no entry, and it still ends the scan",
       {{RegistryText("USB " + Friendly("COM5")), RegistryText(Friendly("COM6"))}, {RegistryText(Friendly("COM7"))}},
       {"COM7:"}},
      {"nothing after the parenthesis: no entry",
       {{RegistryText("Prolific USB-to-Serial Comm Port ("), RegistryText(Friendly("COM6"))}},
       {}},
      {"the word is cut at its last ')'", {{RegistryText("Prolific USB-to-Serial Comm Port (COM7)x) y")}},
       {"COM7)x:"}},
      {"the word ends at white space; without ')' it is used whole",
       {{RegistryText("Prolific USB-to-Serial Comm Port (COM8 (x)")}},
       {"COM8:"}},
      {"127 bytes and the NUL fit", {{RegistryText(Friendly("COM9") + std::string(127 - 39, ' '))}}, {"COM9:"}},
      {"data over 128 bytes is skipped, the next value read",
       {{RegistryText(Friendly("COM9") + std::string(128 - 39, ' ')), RegistryText(Friendly("COM10"))}},
       {"COM10:"}},
      {"data stored without a NUL is read to its end",
       {{Friendly("COM11") + std::string(128 - 40, 'x')}},
       {"COM11:"}},
      {"a NUL ends the text: what follows it is not looked at",
       {{std::string("X\0", 2) + RegistryText(Friendly("COM2")), RegistryText(Friendly("COM3"))}},
       {"COM3:"}},
  };
  for (const DiscoveryCase& c : cases) {
    platform::MemoryRegistry registry;
    registry.AddKey(kCables);
    for (std::size_t i = 0; i < c.instances.size(); ++i) {
      const std::string instance = kCables + "\\5&2f3a&0&" + std::to_string(i + 1);
      registry.AddKey(instance);
      for (std::size_t v = 0; v < c.instances[i].size(); ++v)
        registry.SetValue(instance, "Value" + std::to_string(v), c.instances[i][v]);
    }
    RecordingPortList ports;
    FindProlificPorts(registry, ports);
    EXPECT_EQ(ports.items, c.expected) << c.legend;
    EXPECT_EQ(ports.selected, c.expected.empty() ? -1 : 0) << c.legend;
  }
}

TEST(FindProlificPorts, LeavesTheListAloneWithoutTheCableKey) {
  platform::MemoryRegistry registry;
  registry.SetValue("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_0403&PID_6001\\A1", "FriendlyName",
                    RegistryText(Friendly("COM3")));
  RecordingPortList ports;
  ports.items = {"COM1:"};
  FindProlificPorts(registry, ports);
  EXPECT_EQ(ports.items, std::vector<std::string>{"COM1:"});
  EXPECT_EQ(ports.selected, -1);
}

TEST(FindProlificPorts, SkipsWhatCannotBeRead) {
  platform::MemoryRegistry registry;
  auto cable = [&](const std::string& name, const std::string& port) {
    registry.SetValue(kCables + "\\" + name, "FriendlyName", RegistryText(Friendly(port)));
    return kCables + "\\" + name;
  };
  cable(std::string(511, 'a'), "COM2");  // 511 characters and the NUL fit the 512-byte buffer
  cable(std::string(512, 'b'), "COM3");  // one more does not
  registry.FailNameRead(cable("unreadable", "COM4"));
  registry.DenyOpen(cable("denied", "COM5"));
  const std::string values = kCables + "\\values";
  registry.SetValue(values, std::string(512, 'n'), RegistryText(Friendly("COM6")));
  registry.SetValue(values, "Broken", RegistryText(Friendly("COM7")));
  registry.FailValueRead(values, "Broken");
  registry.SetValue(values, std::string(511, 'n'), RegistryText(Friendly("COM8")));
  cable("last", "COM9");

  RecordingPortList ports;
  FindProlificPorts(registry, ports);
  EXPECT_EQ(ports.items, (std::vector<std::string>{"COM9:", "COM8:", "COM2:"}));
  EXPECT_EQ(ports.selected, 0);
}

}  // namespace
