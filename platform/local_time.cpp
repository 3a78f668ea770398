#include "platform/local_time.h"

#include <chrono>

namespace platform {
namespace {

using namespace std::chrono;

bool IsValid(const CalendarTime& t) {
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.day >= 1 && date.ok() && t.hour >= 0 &&
         t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 &&
         t.milliseconds >= 0 && t.milliseconds <= 999;
}

}  // namespace

bool UtcToLocal(const CalendarTime& utc, long offsetSeconds, CalendarTime* local) {
  if (!IsValid(utc)) return false;
  const sys_seconds utcTime = sys_days{year{utc.year} / utc.month / utc.day} + hours{utc.hour} +
                              minutes{utc.minute} + seconds{utc.second};
  const sys_seconds shifted = utcTime + seconds{offsetSeconds};
  const sys_days day = floor<days>(shifted);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{shifted - day};
  local->year = static_cast<int>(date.year());
  local->month = static_cast<int>(static_cast<unsigned>(date.month()));
  local->day = static_cast<int>(static_cast<unsigned>(date.day()));
  local->hour = static_cast<int>(time.hours().count());
  local->minute = static_cast<int>(time.minutes().count());
  local->second = static_cast<int>(time.seconds().count());
  local->milliseconds = utc.milliseconds;
  return true;
}

bool UtcToLocalWithCurrentOffset(const CalendarTime& utc, CalendarTime* local) {
  return UtcToLocal(utc, CurrentUtcOffsetSeconds(), local);
}

}  // namespace platform
