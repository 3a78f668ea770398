#include "records/utc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "records/record_text.h"

namespace {

// The tests read local times eight hours east of UTC.
struct EastOfUtc : testing::Test {
  void SetUp() override {
    setenv("TZ", "XST-8", 1);
    tzset();
  }
};

TEST_F(EastOfUtc, UserTimesBecomeRecordTimes) {
  struct Case {
    const char* legend;
    const char* text;
    std::optional<std::string> utc;
  };
  const Case cases[] = {
      {"a date: local midnight", "2026-12-01", "2026-11-30T16:00:00Z"},
      {"local date and time", "2026-12-01T10:02", "2026-12-01T02:02:00Z"},
      {"a space for the T, seconds", " 2026-12-01 10:02:33 ", "2026-12-01T02:02:33Z"},
      {"UTC", "2026-12-01T10:02Z", "2026-12-01T10:02:00Z"},
      {"an offset", "2026-12-01T10:02+01:00", "2026-12-01T09:02:00Z"},
      {"words", "yesterday", std::nullopt},
      {"no such month", "2026-13-01", std::nullopt},
      {"no such hour", "2026-12-01T25:00", std::nullopt},
      {"a time alone", "10:02", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(records::UtcFromUserTime(c.text), c.utc) << c.legend;
}

TEST_F(EastOfUtc, RecordTimesShownLocal) {
  EXPECT_EQ(records::LocalMinutes("2026-12-01T02:02:59Z"), "2026-12-01 10:02");
  EXPECT_EQ(records::LocalMinutes("not a time"), "not a time");
  EXPECT_EQ(records::PassedBeforeText("354043051234567", {"2026-12-01T02:02:00Z", "station-3"}),
            "IMEI 354043051234567 passed before: 2026-12-01 10:02 on station-3");
  const std::string now = records::UtcNow();
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(records::UtcFromUserTime(now), now);  // the record form reads back as itself
}

}  // namespace
