#include "sim/nmea_scenario.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace sim {
namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// ddmm.mmmm (or dddmm.mmmm) and its hemisphere letter.
std::string Coordinate(double degrees, int degreeDigits, char positive, char negative) {
  const long long tenThousandthsOfMinute = std::llround(std::fabs(degrees) * 600000);
  const long long whole = tenThousandthsOfMinute / 600000;
  const long long minutes = tenThousandthsOfMinute % 600000;
  return Format("%0*lld%02lld.%04lld,%c", degreeDigits, whole, minutes / 10000, minutes % 10000,
                degrees < 0 ? negative : positive);
}

std::string Position(const NmeaScenario& s) {
  return Coordinate(s.latitude, 2, 'N', 'S') + "," + Coordinate(s.longitude, 3, 'E', 'W');
}

std::tm Calendar(std::int64_t utc) {
  const std::time_t seconds = static_cast<std::time_t>(utc);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fields;
}

std::string Rmc(const NmeaScenario& s, const std::tm& t, bool fixed) {
  const std::string time = Format("%02d%02d%02d.000", t.tm_hour, t.tm_min, t.tm_sec);
  const std::string date = Format("%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
  if (!fixed) return NmeaSentence("GPRMC," + time + ",V,,,,,,," + date + ",,,N");
  return NmeaSentence("GPRMC," + time + ",A," + Position(s) + Format(",%.2f,%.2f,", s.speedKnots, s.courseDegrees) +
                      date + ",,,A");
}

int UsedCount(const NmeaScenario& s) {
  int used = 0;
  for (const ScenarioSatellite& sat : s.satellites) used += sat.used ? 1 : 0;
  return used;
}

std::string Gga(const NmeaScenario& s, const std::tm& t, bool fixed) {
  const std::string time = Format("%02d%02d%02d.000", t.tm_hour, t.tm_min, t.tm_sec);
  if (!fixed) return NmeaSentence("GPGGA," + time + ",,,,,0,00,,,M,,M,,");
  return NmeaSentence("GPGGA," + time + "," + Position(s) + Format(",1,%02d,", UsedCount(s)) + s.hdop +
                      Format(",%.1f,M,0.0,M,,", s.altitude));
}

std::string Gsa(const NmeaScenario& s, bool fixed) {
  std::string body = fixed ? (UsedCount(s) >= 4 ? "GPGSA,A,3" : "GPGSA,A,2") : "GPGSA,A,1";
  int listed = 0;
  for (const ScenarioSatellite& sat : s.satellites) {
    if (fixed && sat.used && listed < 12) {
      body += Format(",%02d", sat.prn);
      ++listed;
    }
  }
  for (; listed < 12; ++listed) body += ",";
  body += fixed ? "," + s.pdop + "," + s.hdop + "," + s.vdop : ",,,";
  return NmeaSentence(body);
}

std::string Gsv(const NmeaScenario& s, bool fixed) {
  const int count = static_cast<int>(s.satellites.size());
  const int messages = count == 0 ? 1 : (count + 3) / 4;
  std::string out;
  for (int m = 0; m < messages; ++m) {
    std::string body = Format("GPGSV,%d,%d,%02d", messages, m + 1, count);
    for (int i = m * 4; i < count && i < m * 4 + 4; ++i) {
      const ScenarioSatellite& sat = s.satellites[i];
      body += Format(",%02d,%02d,%03d,", sat.prn, sat.elevation, sat.azimuth);
      if (fixed && sat.snr > 0) body += Format("%02d", sat.snr);
    }
    out += NmeaSentence(body);
  }
  return out;
}

}  // namespace

std::string NmeaSentence(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return "$" + std::string(body) + Format("*%02X\r\n", sum);
}

std::string ScenarioSecond(const NmeaScenario& scenario, std::int64_t utc, bool fixed) {
  const std::tm t = Calendar(utc);
  return Rmc(scenario, t, fixed) + Gga(scenario, t, fixed) + Gsa(scenario, fixed) + Gsv(scenario, fixed);
}

}  // namespace sim
