#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ParsesEveryOption) {
  cli::CommandLine cl;
  std::string error;
  ASSERT_TRUE(cli::ParseCommandLine({"--port", "/dev/pts/4", "--port", "COM1=/dev/ttyUSB1", "--port", "/tmp/a=b",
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

  ASSERT_TRUE(cli::ParseCommandLine({"--update-firmware", "COM3", "fw.bin"}, &cl, &error));
  EXPECT_EQ(cl.updateFirmware->first, "COM3");
  EXPECT_EQ(cl.updateFirmware->second, "fw.bin");
  EXPECT_TRUE(cl.IsHeadless());

  ASSERT_TRUE(cli::ParseCommandLine({"--decode-nmea", "-"}, &cl, &error));
  EXPECT_EQ(cl.decodeNmea, "-");

  ASSERT_TRUE(cli::ParseCommandLine({"--unit", "COM3", "--recipe", "r.ini", "--slot", "1-1.2", "--recipe-sha256", "ab12",
                                     "--json", "--record-as-json"},
                                    &cl, &error))
      << error;
  EXPECT_EQ(cl.unit, "COM3");
  EXPECT_EQ(cl.recipe, "r.ini");
  EXPECT_EQ(cl.slot, "1-1.2");
  EXPECT_EQ(cl.recipeSha256, "ab12");
  EXPECT_TRUE(cl.recordAsJson);
}

TEST(CommandLine, RefusesBadInputWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--port"},          {"--port", "=x"}, {"--port", "COM1="},
      {"--port", ""},       {"--update-firmware", "COM3"},        {"--decode-nmea"},
      {"--decode-nmea", "a", "--update-firmware", "COM1", "f"},
      {"--unit", "COM3"},   {"--recipe", "r.ini"},                {"--recipe-sha256", "ab12"},
      {"--unit", "COM3", "--recipe", "r.ini", "--recipe-sha256"},
  };
  for (const auto& args : bad) {
    cli::CommandLine cl;
    std::string error;
    EXPECT_FALSE(cli::ParseCommandLine(args, &cl, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(CommandLine, RecordsOptionsAsGiven) {
  cli::CommandLine cl;
  std::string error;
  ASSERT_TRUE(cli::ParseCommandLine(
      {"--records", "postgresql://qa@/line?host=/run/pg", "--station", "station-3", "--operator", "Ana"}, &cl, &error))
      << error;
  EXPECT_EQ(cl.records, "postgresql://qa@/line?host=/run/pg");
  EXPECT_EQ(cl.station, "station-3");
  EXPECT_EQ(cl.operatorName, "Ana");
  EXPECT_FALSE(cl.IsHeadless());

  ASSERT_TRUE(cli::ParseCommandLine({"--records-export", "out.JSON", "--since", "2026-12-01T10:00Z"}, &cl, &error))
      << error;
  EXPECT_TRUE(cl.IsHeadless());
  EXPECT_EQ(cl.recordsExport, "out.JSON");
  EXPECT_EQ(cl.since, "2026-12-01T10:00Z");

  const struct {
    const char* legend;
    std::vector<std::string> args;
  } bad[] = {
      {"an export file of another kind", {"--records-export", "out.txt"}},
      {"a date without an export", {"--since", "2026-12-01"}},
      {"an export with another mode", {"--records-export", "out.csv", "--decode-nmea", "-"}},
      {"no station name", {"--station"}},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(cli::ParseCommandLine(c.args, &cl, &error)) << c.legend;
    EXPECT_FALSE(error.empty()) << c.legend;
  }
}

TEST(CommandLine, ProfileOptions) {
  cli::CommandLine cl;
  std::string error;
  ASSERT_TRUE(cli::ParseCommandLine({"--simulate", "--profile", "line.ini"}, &cl, &error)) << error;
  EXPECT_EQ(cl.profile, "line.ini");
  EXPECT_FALSE(cl.IsHeadless());
  ASSERT_NE(cl.ProfileFile(), nullptr);
  EXPECT_EQ(*cl.ProfileFile(), "line.ini");

  ASSERT_TRUE(cli::ParseCommandLine({"--set-settings", "COM3", "line.ini", "--records", "a.db"}, &cl, &error)) << error;
  EXPECT_EQ(cl.setSettings->first, "COM3");
  EXPECT_EQ(cl.setSettings->second, "line.ini");
  EXPECT_TRUE(cl.IsHeadless());
  EXPECT_EQ(*cl.ProfileFile(), "line.ini") << "read before the run, as --profile is";

  ASSERT_TRUE(cli::ParseCommandLine({}, &cl, &error));
  EXPECT_EQ(cl.ProfileFile(), nullptr);

  const struct {
    const char* legend;
    std::vector<std::string> args;
  } bad[] = {
      {"no file", {"--profile"}},
      {"no file after the port", {"--set-settings", "COM3"}},
      {"two headless modes", {"--set-settings", "COM3", "a.ini", "--update-firmware", "COM3", "fw.bin"}},
      {"a window's profile with a headless mode", {"--profile", "a.ini", "--set-settings", "COM3", "b.ini"}},
      {"a window's profile with an export", {"--profile", "a.ini", "--records-export", "out.csv"}},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(cli::ParseCommandLine(c.args, &cl, &error)) << c.legend;
    EXPECT_FALSE(error.empty()) << c.legend;
  }
}

}  // namespace
