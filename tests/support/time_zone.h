#pragma once
#include <cstdlib>
#include <ctime>

// Makes the program's local time that of the zone named as TZ takes it
// ("CST-8" is UTC+8, "UTC0" is UTC), on Linux and on Windows alike.
inline void UseTimeZone(const char* tz) {
#ifdef _WIN32
  _putenv_s("TZ", tz);
  _tzset();
#else
  setenv("TZ", tz, 1);
  tzset();
#endif
}
