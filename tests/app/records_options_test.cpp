#include "app/records_options.h"

#include <gtest/gtest.h>

namespace {

RecordsOptions Read(const std::vector<std::string>& args, std::string* error) {
  CommandLine cl;
  RecordsOptions options;
  EXPECT_TRUE(ParseCommandLine(args, &cl, error)) << *error;
  EXPECT_TRUE(ReadRecordsOptions(cl, &options, error)) << *error;
  return options;
}

TEST(RecordsOptions, ReadsTheTargetTheStationAndTheDate) {
  std::string error;
  RecordsOptions options =
      Read({"--records", "postgresql://qa@/line?host=/run/pg", "--station", "station-3", "--operator", "Ana"}, &error);
  ASSERT_TRUE(options.target.server);
  EXPECT_EQ(options.target.server->host, "/run/pg");
  EXPECT_EQ(options.station, "station-3");
  EXPECT_EQ(options.operatorName, "Ana");

  options = Read({"--records-export", "out.JSON", "--since", "2026-12-01T10:00Z", "--records", "a.db"}, &error);
  EXPECT_EQ(options.sinceUtc, "2026-12-01T10:00:00Z");
  EXPECT_EQ(options.target.localFile, "a.db");
  EXPECT_FALSE(options.target.server);
  EXPECT_FALSE(options.station.empty()) << "the host name";
}

TEST(RecordsOptions, RefusesAValueWithAReason) {
  const struct {
    const char* legend;
    std::vector<std::string> args;
  } bad[] = {
      {"no date", {"--records-export", "out.csv", "--since", "1 Dec"}},
      {"a password in the address", {"--records", "postgresql://qa:pw@h/line"}},
  };
  for (const auto& c : bad) {
    CommandLine cl;
    RecordsOptions options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, &cl, &error)) << c.legend;
    EXPECT_FALSE(ReadRecordsOptions(cl, &options, &error)) << c.legend;
    EXPECT_FALSE(error.empty()) << c.legend;
  }
}

}  // namespace
