#pragma once
#include <string>
#include <string_view>

#include "sim/pty_line.h"

namespace sim {

// What the tool has told the simulated tracker to switch, for tests to ask.
struct TrackerState {
  bool gpsOn = false;
  bool gsmOn = true;
  bool gsmLedOn = false;
  bool statusLedOn = false;
  bool vibrationOn = false;
  bool passThrough = false;  // "qz+EPO": the line goes through to the GPS receiver
  int gpsColdStarts = 0;     // cold starts the GPS receiver was told to make
};

// The tracker's line as its parts (GSM module, GPS receiver, loader) use it.
// Called only on the simulator's thread.
class TrackerLink {
 public:
  virtual void Send(std::string_view bytes) = 0;
  virtual void SendLater(Clock::duration delay, std::string bytes) = 0;
  virtual TrackerState& MutableState() = 0;

 protected:
  ~TrackerLink() = default;
};

}  // namespace sim
