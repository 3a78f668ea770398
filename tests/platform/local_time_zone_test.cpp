// Daylight-saving rules in the zone's own name, which only the POSIX C library reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/local_time.h"
#include "tests/support/time_zone.h"

namespace {

TEST(LocalTimeZone, UsesTodaysOffsetForEveryDate) {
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

}  // namespace
