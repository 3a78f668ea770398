#include "platform/local_time.h"

#include <ctime>

namespace platform {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValid(const CalendarTime& t) {
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.milliseconds >= 0 &&
         t.milliseconds <= 999;
}

long CurrentUtcOffsetSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

bool UtcToLocalWithCurrentOffset(const CalendarTime& utc, CalendarTime* local) {
  if (!IsValid(utc)) return false;
  std::tm fields{};
  fields.tm_year = utc.year - 1900;
  fields.tm_mon = utc.month - 1;
  fields.tm_mday = utc.day;
  fields.tm_hour = utc.hour;
  fields.tm_min = utc.minute;
  fields.tm_sec = utc.second;
  std::time_t seconds = timegm(&fields) + CurrentUtcOffsetSeconds();
  std::tm shifted{};
  if (gmtime_r(&seconds, &shifted) == nullptr) return false;
  local->year = shifted.tm_year + 1900;
  local->month = shifted.tm_mon + 1;
  local->day = shifted.tm_mday;
  local->hour = shifted.tm_hour;
  local->minute = shifted.tm_min;
  local->second = shifted.tm_sec;
  local->milliseconds = utc.milliseconds;
  return true;
}

}  // namespace platform
