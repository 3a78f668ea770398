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

}  // namespace platform
