#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/time_zone.h"

namespace {

void ExpectFields(const platform::CalendarTime& got, const platform::CalendarTime& want, const char* legend) {
  EXPECT_EQ(got.year, want.year) << legend;
  EXPECT_EQ(got.month, want.month) << legend;
  EXPECT_EQ(got.day, want.day) << legend;
  EXPECT_EQ(got.hour, want.hour) << legend;
  EXPECT_EQ(got.minute, want.minute) << legend;
  EXPECT_EQ(got.second, want.second) << legend;
  EXPECT_EQ(got.milliseconds, want.milliseconds) << legend;
}

TEST(LocalTime, AddsTheOffset) {
  struct Case {
    const char* legend;
    long offsetSeconds;
    platform::CalendarTime utc, local;
  };
  const Case cases[] = {
      {"UTC+8, same day", 8 * 3600, {2008, 10, 9, 8, 35, 59, 0}, {2008, 10, 9, 16, 35, 59, 0}},
      {"UTC+8, into the next year", 8 * 3600, {2008, 12, 31, 20, 0, 0, 0}, {2009, 1, 1, 4, 0, 0, 0}},
      {"UTC+8, onto a leap day", 8 * 3600, {2008, 2, 28, 23, 0, 0, 0}, {2008, 2, 29, 7, 0, 0, 0}},
      {"UTC-5, back into the last year", -5 * 3600, {2009, 1, 1, 3, 0, 0, 0}, {2008, 12, 31, 22, 0, 0, 0}},
      {"UTC-5, back over a leap day", -5 * 3600, {2008, 3, 1, 1, 0, 0, 0}, {2008, 2, 29, 20, 0, 0, 0}},
      {"UTC+5:45, minutes kept", 5 * 3600 + 45 * 60, {2020, 6, 30, 18, 20, 10, 250}, {2020, 7, 1, 0, 5, 10, 250}},
      {"UTC, nothing moves", 0, {1601, 1, 1, 0, 0, 0, 0}, {1601, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    platform::CalendarTime local;
    ASSERT_TRUE(platform::UtcToLocal(c.utc, c.offsetSeconds, &local)) << c.legend;
    ExpectFields(local, c.local, c.legend);
  }
}

TEST(LocalTime, RefusesFieldsThatAreNoDate) {
  const platform::CalendarTime bad[] = {
      {2009, 2, 29, 0, 0, 0, 0}, {2008, 13, 1, 0, 0, 0, 0}, {2008, 0, 1, 0, 0, 0, 0},
      {2008, 4, 31, 0, 0, 0, 0}, {2008, 1, 0, 0, 0, 0, 0},  {2008, 1, 1, 24, 0, 0, 0},
      {2008, 1, 1, 0, 60, 0, 0}, {2008, 1, 1, 0, 0, 60, 0}, {1600, 1, 1, 0, 0, 0, 0},
      {2008, 1, 1, 0, 0, 0, 1000},
  };
  for (const auto& t : bad) {
    platform::CalendarTime local{1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(platform::UtcToLocalWithCurrentOffset(t, &local)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_EQ(local.year, 1) << "left untouched";
  }
}

TEST(LocalTime, TakesTheZoneOfTheProgram) {
  UseTimeZone("CST-8");
  platform::CalendarTime local;
  ASSERT_TRUE(platform::UtcToLocalWithCurrentOffset({2008, 10, 9, 8, 35, 59, 0}, &local));
  ExpectFields(local, {2008, 10, 9, 16, 35, 59, 0}, "UTC+8");
  UseTimeZone("UTC0");
  ASSERT_TRUE(platform::UtcToLocalWithCurrentOffset({2008, 10, 9, 8, 35, 59, 0}, &local));
  ExpectFields(local, {2008, 10, 9, 8, 35, 59, 0}, "UTC");
}

// The system's offset now, as the C library sees local time: the same on
// every date converted, whatever that date's daylight-saving state.
TEST(LocalTime, UsesTheSystemsOffsetOfNowForEveryDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  std::tm utc = *std::gmtime(&now);
  const long minutesOfDay = ((local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min) + 24 * 60) % (24 * 60);
  EXPECT_EQ(((platform::CurrentUtcOffsetSeconds() / 60) % (24 * 60) + 24 * 60) % (24 * 60), minutesOfDay);
  for (int month : {1, 7}) {
    platform::CalendarTime converted, expected;
    ASSERT_TRUE(platform::UtcToLocalWithCurrentOffset({2020, month, 15, 12, 0, 0, 0}, &converted));
    ASSERT_TRUE(platform::UtcToLocal({2020, month, 15, 12, 0, 0, 0}, platform::CurrentUtcOffsetSeconds(), &expected));
    ExpectFields(converted, expected, month == 1 ? "January" : "July");
  }
}

}  // namespace
