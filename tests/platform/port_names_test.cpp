#include "platform/port_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* legend;
  std::string name;
  std::optional<std::string> path;
};

TEST(PortNames, MapToDevicePaths) {
  const NameCase cases[] = {
      {"COMn counts from ttyS0", "COM1", "/dev/ttyS0"},
      {"two digits", "COM12", "/dev/ttyS11"},
      {"any case", "com3", "/dev/ttyS2"},
      {"COM0 is no COM port", "COM0", "/dev/COM0"},
      {"COM with letters is a plain name", "COMX", "/dev/COMX"},
      {"a path stands as it is", "/tmp/tracker", "/tmp/tracker"},
      {"a device name", "ttyUSB0", "/dev/ttyUSB0"},
      {"empty gives the bare folder, which does not open", "", "/dev/"},
      {"59 characters fit", std::string(59, 'a'), "/dev/" + std::string(59, 'a')},
      {"60 characters are refused", std::string(60, 'a'), std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(platform::DevicePathForPort(c.name), c.path) << c.legend;
}

TEST(PortNames, AliasGoesFirst) {
  platform::SetPortAlias("COM1", "/dev/ttyUSB1");
  EXPECT_EQ(platform::DevicePathForPort("COM1"), "/dev/ttyUSB1");
  EXPECT_EQ(platform::DevicePathForPort("COM10"), "/dev/ttyS9");
  platform::ClearPortAliases();
  EXPECT_EQ(platform::DevicePathForPort("COM1"), "/dev/ttyS0");
}

}  // namespace
