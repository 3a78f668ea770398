#include <chrono>
#include <ctime>

#include "platform/local_time.h"

namespace platform {

// The C library's local time less its UTC time now: the system's zone with
// today's daylight-saving state, or the zone TZ names where it is set, as
// every C program on Windows sees it.
long CurrentUtcOffsetSeconds() {
  const __time64_t now = _time64(nullptr);
  std::tm local{}, utc{};
  if (_localtime64_s(&local, &now) != 0 || _gmtime64_s(&utc, &now) != 0) return 0;
  using namespace std::chrono;
  auto seconds = [](const std::tm& t) {
    const sys_days day{year{t.tm_year + 1900} / (t.tm_mon + 1) / t.tm_mday};
    return day.time_since_epoch().count() * 86400L + t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
  };
  return seconds(local) - seconds(utc);
}

}  // namespace platform
