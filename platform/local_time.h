#pragma once

namespace platform {

struct CalendarTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
};

// Converts UTC calendar fields to local ones using the time-zone offset in force
// now (today's daylight-saving state, not that of the given date). Returns false,
// leaving *local untouched, when the fields form no valid date and time
// (years 1601..30827).
bool UtcToLocalWithCurrentOffset(const CalendarTime& utc, CalendarTime* local);

// The same with the offset given, in seconds east of UTC.
bool UtcToLocal(const CalendarTime& utc, long offsetSeconds, CalendarTime* local);

// The offset of local time from UTC in force now, in seconds east of UTC, as
// the system's C library reports it: the system's zone, or the one TZ names
// where it is set (utc_offset_posix.cpp, utc_offset_win32.cpp).
long CurrentUtcOffsetSeconds();

}  // namespace platform
