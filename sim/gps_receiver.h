#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/nmea_scenario.h"
#include "sim/pty_line.h"
#include "sim/tracker_link.h"

namespace sim {

enum class GpsKind { MediaTek, Sirf };

struct GpsOptions {
  GpsKind kind = GpsKind::MediaTek;
  NmeaScenario scenario;
  // Lines ending in CR LF (see ReadNmeaCapture); when given, they are played
  // over and over as the receiver's output instead of the scenario.
  std::vector<std::string> capture;
  // Time between two output seconds; tests shorten it.
  Clock::duration period = std::chrono::seconds(1);
};

// The tracker's GPS receiver. It runs while the tracker's GPS is switched on:
// start-up text first (SiRF banners or MediaTek "$PMTK" sentences), then one
// output second per period. Through the tracker's pass-through it hears the
// tool's receiver commands: the MediaTek test and firmware queries, and the
// cold starts of both kinds.
class GpsReceiver {
 public:
  explicit GpsReceiver(GpsOptions options);

  // The receiver's own line speed, which pass-through switches the line to.
  std::uint32_t LineSpeed() const { return options_.kind == GpsKind::MediaTek ? 19200 : 4800; }

  // What the tool sends while the tracker passes the line through.
  void OnInput(std::string_view bytes, TrackerLink& link);
  void OnTick(Clock::time_point now, TrackerLink& link);

 private:
  // Power-on and cold start: no fix, satellites to be found again.
  void Restart(Clock::time_point now, TrackerLink& link);
  void OnSentence(std::string_view sentence, TrackerLink& link);
  std::string StartupText() const;
  std::string NextOutputSecond();

  const GpsOptions options_;
  bool powered_ = false;
  Clock::time_point nextOutput_{};
  std::int64_t utc_;           // receiver time of the next output second
  int secondsSinceRestart_ = 0;
  std::size_t captureLine_ = 0;
  std::string input_;
};

}  // namespace sim
