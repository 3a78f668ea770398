#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct ScenarioSatellite {
  int prn;
  int elevation;  // degrees above the horizon
  int azimuth;    // degrees from north, clockwise
  int snr;        // dB-Hz once tracked; 0 = in view without signal
  bool used;      // in the fix
};

// What the simulated GPS receiver reports. The receiver stays where it is;
// speed and course are reported as given.
struct NmeaScenario {
  std::int64_t startUtc = 1223541359;  // 2008-10-09 08:35:59 UTC, seconds since 1970
  double latitude = 25 + 3.6319 / 60;      // degrees, north positive
  double longitude = 121 + 35.5133 / 60;   // degrees, east positive
  double altitude = 42.0;                  // metres
  double speedKnots = 12.9;
  double courseDegrees = 77.52;
  // Output seconds from power-on or cold start until the first fix; before it
  // the satellites are in view without signal and nothing is used. A slow
  // fix takes longer; kNeverFixes is a receiver that finds no fix at all.
  static constexpr int kNeverFixes = std::numeric_limits<int>::max();
  int secondsToFirstFix = 3;
  std::string pdop = "1.62", hdop = "1.31", vdop = "0.95";
  std::vector<ScenarioSatellite> satellites = {
      {1, 90, 0, 45, true},   {12, 45, 45, 38, true}, {15, 0, 90, 33, true}, {7, 0, 180, 30, true},
      {22, 0, 270, 25, false}, {30, 30, 300, 0, false},
  };
};

// "$" + body + "*hh\r\n" with the NMEA checksum of the body.
std::string NmeaSentence(std::string_view body);

// One second of receiver output at the given UTC second: $GPRMC, $GPGGA,
// $GPGSA and the $GPGSV cycle.
std::string ScenarioSecond(const NmeaScenario& scenario, std::int64_t utc, bool fixed);

}  // namespace sim
