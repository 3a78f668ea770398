#include "app/records_options.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

app::RecordsOptions Read(const std::vector<std::string>& args, std::string* error) {
  cli::CommandLine cl;
  app::RecordsOptions options;
  EXPECT_TRUE(cli::ParseCommandLine(args, &cl, error)) << *error;
  EXPECT_TRUE(app::ReadRecordsOptions(cl, &options, error)) << *error;
  return options;
}

TEST(RecordsOptions, ReadsTheTargetTheStationAndTheDate) {
  std::string error;
  app::RecordsOptions options =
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
    cli::CommandLine cl;
    app::RecordsOptions options;
    std::string error;
    ASSERT_TRUE(cli::ParseCommandLine(c.args, &cl, &error)) << c.legend;
    EXPECT_FALSE(app::ReadRecordsOptions(cl, &options, &error)) << c.legend;
    EXPECT_FALSE(error.empty()) << c.legend;
  }
}

#ifndef _WIN32
// A records server needs Qt's PostgreSQL driver: without it the address is
// refused, naming the package that brings it (Debian's; a build for Windows
// keeps no records). In a process of its own whose Qt looks for its plugins
// in a folder that is not there.
TEST(RecordsOptions, AServerWithoutQtsPostgresDriverNamesThePackage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QCoreApplication::setLibraryPaths({QStringLiteral("/qz-no-such-plugin-folder")});
        cli::CommandLine cl;
        app::RecordsOptions options;
        std::string error;
        const bool parsed = cli::ParseCommandLine({"--records", "postgresql://qa@db/line"}, &cl, &error);
        const bool refused = parsed && !app::ReadRecordsOptions(cl, &options, &error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "needs Qt's PostgreSQL driver, which is not installed: install the package "
                                  "libqt6sql6-psql");
}
#endif

}  // namespace
