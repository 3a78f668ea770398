#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ParsesEveryOption) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--port", "/dev/pts/4", "--port", "COM1=/dev/ttyUSB1", "--port", "/tmp/a=b",
                                "--simulate", "--service-view"},
                               &cl, &error))
      << error;
  EXPECT_EQ(cl.ports, (std::vector<std::string>{"/dev/pts/4", "/tmp/a=b"}));
  ASSERT_EQ(cl.aliases.size(), 1u);
  EXPECT_EQ(cl.aliases[0].first, "COM1");
  EXPECT_EQ(cl.aliases[0].second, "/dev/ttyUSB1");
  EXPECT_TRUE(cl.simulate);
  EXPECT_TRUE(cl.serviceView);
  EXPECT_FALSE(cl.IsHeadless());

  ASSERT_TRUE(ParseCommandLine({"--update-firmware", "COM3", "fw.bin"}, &cl, &error));
  EXPECT_EQ(cl.updateFirmware->first, "COM3");
  EXPECT_EQ(cl.updateFirmware->second, "fw.bin");
  EXPECT_TRUE(cl.IsHeadless());

  ASSERT_TRUE(ParseCommandLine({"--decode-nmea", "-"}, &cl, &error));
  EXPECT_EQ(cl.decodeNmea, "-");
}

TEST(CommandLine, RefusesBadInputWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--port"},          {"--port", "=x"}, {"--port", "COM1="},
      {"--port", ""},       {"--update-firmware", "COM3"},        {"--decode-nmea"},
      {"--decode-nmea", "a", "--update-firmware", "COM1", "f"},
  };
  for (const auto& args : bad) {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, &cl, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
