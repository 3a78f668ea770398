#include "records/records_target.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using records::ParseRecordsTarget;
using records::RecordsTarget;

TEST(RecordsTarget, FilesAndTheDefaultLocation) {
  setenv("XDG_DATA_HOME", "/tmp/qz-data-home", 1);
  RecordsTarget target;
  std::string error;
  ASSERT_TRUE(ParseRecordsTarget("", &target, &error));
  EXPECT_EQ(target.localFile, "/tmp/qz-data-home/qz380test/records.sqlite");
  EXPECT_FALSE(target.server);
  ASSERT_TRUE(ParseRecordsTarget("line/records.db", &target, &error));
  EXPECT_EQ(target.localFile, "line/records.db");
  EXPECT_FALSE(target.server);
  // A server's outbox is the default file.
  ASSERT_TRUE(ParseRecordsTarget("postgresql://qa@db/line", &target, &error));
  EXPECT_EQ(target.localFile, "/tmp/qz-data-home/qz380test/records.sqlite");
}

TEST(RecordsTarget, ServerAddressesTakenApart) {
  struct Case {
    const char* legend;
    const char* uri;
    records::ServerAddress expected;
  };
  const Case cases[] = {
      {"host, port and database", "postgresql://qa@db.example:5433/line1", {"db.example", 5433, "qa", "line1", ""}},
      {"the short scheme, no port", "postgres://qa@db.example/line1", {"db.example", 0, "qa", "line1", ""}},
      {"a Unix socket folder", "postgresql://qa@/line1?host=/run/pg&port=5999", {"/run/pg", 5999, "qa", "line1", ""}},
      {"an escaped socket folder", "postgresql://qa@%2Frun%2Fpg/line1", {"/run/pg", 0, "qa", "line1", ""}},
      {"IPv6 with a port", "postgresql://qa@[::1]:5432/line1", {"::1", 5432, "qa", "line1", ""}},
      {"escapes in user and database", "postgresql://q%40a@h/line%201", {"h", 0, "q@a", "line 1", ""}},
      {"no user: libpq's default", "postgresql://h/line1?sslmode=require", {"h", 0, "", "line1", "require"}},
      {"user and database as parameters", "postgresql://h/x?user=qa&dbname=line2", {"h", 0, "qa", "line2", ""}},
      {"the scheme in capitals", "POSTGRESQL://qa@db/line1", {"db", 0, "qa", "line1", ""}},
      {"the short scheme in mixed case", "Postgres://qa@db/line1", {"db", 0, "qa", "line1", ""}},
      {"an @ in a parameter, no port", "postgresql://h/line1?user=qa@site", {"h", 0, "qa@site", "line1", ""}},
  };
  for (const Case& c : cases) {
    RecordsTarget target;
    std::string error;
    ASSERT_TRUE(ParseRecordsTarget(c.uri, &target, &error)) << c.legend << ": " << error;
    ASSERT_TRUE(target.server) << c.legend;
    EXPECT_EQ(target.server->host, c.expected.host) << c.legend;
    EXPECT_EQ(target.server->port, c.expected.port) << c.legend;
    EXPECT_EQ(target.server->user, c.expected.user) << c.legend;
    EXPECT_EQ(target.server->database, c.expected.database) << c.legend;
    EXPECT_EQ(target.server->sslMode, c.expected.sslMode) << c.legend;
  }
}

TEST(RecordsTarget, RefusesWhatItCannotUseAndNeverEchoesAPassword) {
  struct Case {
    const char* legend;
    const char* uri;
  };
  const Case cases[] = {
      {"password in the user part", "postgresql://qa:hunter2@h/line1"},
      {"the scheme in capitals, a password", "POSTGRESQL://qa:hunter2@h/line1"},
      {"a password holding /", "postgresql://qa:hun/ter2@h:5432/line1"},
      {"a password holding ? and =", "postgresql://qa:hun?t=er2@h/line1"},
      {"a password holding @ and :", "postgresql://qa:hu@n:ter2@h/line1"},
      {"a password holding / after a digit", "postgresql://qa:5/hunter2@h/line1"},
      {"password as a parameter", "postgresql://qa@h/line1?password=hunter2"},
      {"no database", "postgresql://qa@h/"},
      {"no path at all", "postgresql://qa@h"},
      {"port out of range", "postgresql://qa@h:99999/line1"},
      {"port not a number", "postgresql://qa@h:abc/line1"},
      {"several hosts", "postgresql://qa@h1,h2/line1"},
      {"unknown parameter", "postgresql://qa@h/line1?target_session_attrs=any"},
      {"unknown sslmode", "postgresql://qa@h/line1?sslmode=maybe"},
      {"broken escape", "postgresql://qa@h/line%zz"},
      {"escaped NUL", "postgresql://qa@h/line%00"},
      {"unclosed IPv6 bracket", "postgresql://qa@[::1/line1"},
      {"parameter without a value", "postgresql://qa@h/line1?host"},
  };
  for (const Case& c : cases) {
    RecordsTarget target;
    std::string error;
    EXPECT_FALSE(ParseRecordsTarget(c.uri, &target, &error)) << c.legend;
    EXPECT_FALSE(error.empty()) << c.legend;
    // No piece of a password either (it is "hunter2" split by what it holds).
    for (const char* piece : {"hun", "ter2"}) EXPECT_EQ(error.find(piece), std::string::npos) << c.legend << ": " << error;
  }
}

}  // namespace
