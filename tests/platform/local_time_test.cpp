#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

void UseTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

TEST(LocalTime, AddsTheZoneOffset) {
  UseTimeZone("CST-8");
  struct Case {
    const char* legend;
    platform::CalendarTime utc, local;
  };
  const Case cases[] = {
      {"same day", {2008, 10, 9, 8, 35, 59, 0}, {2008, 10, 9, 16, 35, 59, 0}},
      {"into the next year", {2008, 12, 31, 20, 0, 0, 0}, {2009, 1, 1, 4, 0, 0, 0}},
      {"leap day", {2008, 2, 28, 23, 0, 0, 0}, {2008, 2, 29, 7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    platform::CalendarTime local;
    ASSERT_TRUE(platform::UtcToLocalWithCurrentOffset(c.utc, &local)) << c.legend;
    EXPECT_EQ(local.year, c.local.year) << c.legend;
    EXPECT_EQ(local.month, c.local.month) << c.legend;
    EXPECT_EQ(local.day, c.local.day) << c.legend;
    EXPECT_EQ(local.hour, c.local.hour) << c.legend;
    EXPECT_EQ(local.minute, c.local.minute) << c.legend;
    EXPECT_EQ(local.second, c.local.second) << c.legend;
  }
}

TEST(LocalTime, UsesTodaysOffsetForEveryDate) {
  UseTimeZone("EST5EDT,M3.2.0,M11.1.0");
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const int offsetHours = static_cast<int>(today.tm_gmtoff / 3600);  // -5 in winter, -4 in summer
  for (int month : {1, 7}) {
    platform::CalendarTime local;
    ASSERT_TRUE(platform::UtcToLocalWithCurrentOffset({2020, month, 15, 12, 0, 0, 0}, &local));
    EXPECT_EQ(local.hour, 12 + offsetHours) << "month " << month;
  }
}

TEST(LocalTime, RefusesFieldsThatAreNoDate) {
  UseTimeZone("UTC0");
  const platform::CalendarTime bad[] = {
      {2009, 2, 29, 0, 0, 0, 0}, {2008, 13, 1, 0, 0, 0, 0}, {2008, 0, 1, 0, 0, 0, 0},
      {2008, 4, 31, 0, 0, 0, 0}, {2008, 1, 0, 0, 0, 0, 0},  {2008, 1, 1, 24, 0, 0, 0},
      {2008, 1, 1, 0, 60, 0, 0}, {2008, 1, 1, 0, 0, 60, 0}, {1600, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& t : bad) {
    platform::CalendarTime local{1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(platform::UtcToLocalWithCurrentOffset(t, &local)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_EQ(local.year, 1) << "left untouched";
  }
}

}  // namespace
