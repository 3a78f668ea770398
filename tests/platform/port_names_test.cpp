#include "platform/port_names.h"

#include <gtest/gtest.h>

#include "platform/port_paths.h"

namespace {

struct NameCase {
  const char* legend;
  std::string name;
  std::optional<std::string> path;
};

#ifdef _WIN32
const std::string kDevices = "\\\\.\\";
const NameCase kCases[] = {
    {"COMn is its own device", "COM1", kDevices + "COM1"},
    {"above COM9 too", "COM12", kDevices + "COM12"},
    {"any other name likewise", "CNCA0", kDevices + "CNCA0"},
    {"a device path stands as it is", "\\\\.\\COM7", "\\\\.\\COM7"},
    {"empty gives the bare prefix, which does not open", "", kDevices},
    {"59 characters fit", std::string(59, 'a'), kDevices + std::string(59, 'a')},
    {"60 characters are refused", std::string(60, 'a'), std::nullopt},
};
const char* const kAliasTarget = "COM7";
const std::string kAliasPath = kDevices + "COM7";
const std::string kCom10 = kDevices + "COM10";
const std::string kCom1 = kDevices + "COM1";
#else
const NameCase kCases[] = {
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
const char* const kAliasTarget = "/dev/ttyUSB1";
const std::string kAliasPath = "/dev/ttyUSB1";
const std::string kCom10 = "/dev/ttyS9";
const std::string kCom1 = "/dev/ttyS0";
#endif

TEST(PortNames, MapToDevicePaths) {
  for (const NameCase& c : kCases) EXPECT_EQ(platform::DevicePathForPort(c.name), c.path) << c.legend;
}

TEST(PortNames, AliasGoesFirst) {
  platform::SetPortAlias("COM1", kAliasTarget);
  EXPECT_EQ(platform::DevicePathForPort("COM1"), kAliasPath);
  EXPECT_EQ(platform::DevicePathForPort("COM10"), kCom10);
  platform::ClearPortAliases();
  EXPECT_EQ(platform::DevicePathForPort("COM1"), kCom1);
}

TEST(PortNames, PathSeparatorsOfTheSystem) {
  EXPECT_TRUE(platform::HasPathSeparator("/dev/ttyUSB0"));
  EXPECT_FALSE(platform::HasPathSeparator("COM1"));
#ifdef _WIN32
  EXPECT_TRUE(platform::HasPathSeparator("\\\\.\\COM7")) << "a Windows path";
#else
  EXPECT_FALSE(platform::HasPathSeparator("a\\b")) << "a name on Linux";
#endif
}

}  // namespace
