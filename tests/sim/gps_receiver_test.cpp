// The simulated GPS receiver's first fix: soon, late, or never.
#include "sim/gps_receiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingLink : public sim::TrackerLink {
 public:
  void Send(std::string_view bytes) override { sent.append(bytes); }
  void SendLater(sim::Clock::duration, std::string) override {}
  sim::TrackerState& MutableState() override { return state; }

  std::string sent;
  sim::TrackerState state;
};

// The output second (0 the first after power-on) whose $GPRMC first reports a
// fix, on the receiver's own clock; -1 when none does within `seconds`.
int FirstFixedSecond(int secondsToFirstFix, int seconds) {
  sim::GpsOptions options;
  options.scenario.secondsToFirstFix = secondsToFirstFix;
  sim::GpsReceiver receiver(options);
  RecordingLink link;
  link.state.gpsOn = true;
  sim::Clock::time_point now{};
  receiver.OnTick(now, link);  // power-on: the start-up text, no second yet
  for (int second = 0; second < seconds; ++second) {
    now += options.period;
    link.sent.clear();
    receiver.OnTick(now, link);
    // $GPRMC,hhmmss.sss,A (a fix) or V (none)
    const std::size_t rmc = link.sent.find("$GPRMC,");
    if (rmc == std::string::npos) return -2;  // a second went missing
    if (link.sent.compare(link.sent.find(',', rmc + 7), 3, ",A,") == 0) return second;
  }
  return -1;
}

TEST(GpsReceiver, FirstFixComesAfterItsSecondsOrNever) {
  const struct {
    const char* legend;
    int secondsToFirstFix;
    int firstFixed;
  } cases[] = {
      {"the usual receiver", 3, 3},
      {"a slow fix", 45, 45},
      {"no fix in ten minutes of output", sim::NmeaScenario::kNeverFixes, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstFixedSecond(c.secondsToFirstFix, 600), c.firstFixed) << c.legend;
}

}  // namespace
