#include "sim/gps_receiver.h"

#include <cstdio>

namespace sim {
namespace {

constexpr std::size_t kMaxInputLine = 256;
// A capture without $GPRMC still goes out in seconds of this many lines.
constexpr std::size_t kMaxCaptureLinesPerSecond = 20;

// The body between "$" and "*hh" when the checksum is right, else empty.
std::string_view CheckedBody(std::string_view sentence) {
  if (sentence.size() < 4 || sentence[0] != '$' || sentence[sentence.size() - 3] != '*') return {};
  const std::string_view body = sentence.substr(1, sentence.size() - 4);
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char expected[3];
  std::snprintf(expected, sizeof expected, "%02X", sum);
  const std::string_view given = sentence.substr(sentence.size() - 2);
  auto upper = [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(given[0]) == expected[0] && upper(given[1]) == expected[1] ? body : std::string_view{};
}

// A SiRF banner line: the text, a blank and the checksum, as SiRF firmware writes them.
std::string SirfText(const std::string& text) { return NmeaSentence("PSRFTXT," + text + " "); }

}  // namespace

GpsReceiver::GpsReceiver(GpsOptions options) : options_(std::move(options)), utc_(options_.scenario.startUtc) {}

void GpsReceiver::OnTick(Clock::time_point now, TrackerLink& link) {
  const bool on = link.MutableState().gpsOn;
  if (on && !powered_) {
    powered_ = true;
    Restart(now, link);
  } else if (!on) {
    powered_ = false;
  }
  if (!powered_ || now < nextOutput_) return;
  link.Send(NextOutputSecond());
  nextOutput_ += options_.period;
  if (nextOutput_ < now) nextOutput_ = now + options_.period;  // after a stall, no burst of old seconds
}

void GpsReceiver::Restart(Clock::time_point now, TrackerLink& link) {
  secondsSinceRestart_ = 0;
  captureLine_ = 0;
  if (options_.capture.empty()) link.Send(StartupText());
  nextOutput_ = now + options_.period;
}

std::string GpsReceiver::StartupText() const {
  if (options_.kind == GpsKind::MediaTek) return NmeaSentence("PMTK011,MTKGPS") + NmeaSentence("PMTK010,001");
  return SirfText("Version:GSW3.5.0_3.5.00.00-SDK-3EP2.01") + SirfText("Version2:F-GPS-03-0701301") +
         SirfText("CHNL: 12") + SirfText("Baud rate: 4800");
}

std::string GpsReceiver::NextOutputSecond() {
  if (!options_.capture.empty()) {
    std::string second;
    for (std::size_t n = 0; n < kMaxCaptureLinesPerSecond; ++n) {
      const std::string& line = options_.capture[captureLine_];
      captureLine_ = (captureLine_ + 1) % options_.capture.size();
      second += line;
      if (line.starts_with("$GPRMC")) break;
    }
    return second;
  }
  const bool fixed = secondsSinceRestart_ >= options_.scenario.secondsToFirstFix;
  std::string second = ScenarioSecond(options_.scenario, utc_, fixed);
  ++utc_;
  ++secondsSinceRestart_;
  return second;
}

void GpsReceiver::OnInput(std::string_view bytes, TrackerLink& link) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!input_.empty()) OnSentence(input_, link);
      input_.clear();
    } else if (input_.size() < kMaxInputLine) {
      input_ += c;
    }
  }
}

void GpsReceiver::OnSentence(std::string_view sentence, TrackerLink& link) {
  const std::string_view body = CheckedBody(sentence);
  bool coldStart = false;
  if (options_.kind == GpsKind::MediaTek) {
    if (body == "PMTK000") link.Send(NmeaSentence("PMTK001,0,3"));
    if (body == "PMTK605") link.Send(NmeaSentence("PMTK705,AXN_1.30,0145,QZ381,"));
    coldStart = body == "PMTK103";
  } else if (body.starts_with("PSRF104,")) {
    const std::string_view reset = body.substr(body.rfind(',') + 1);
    coldStart = reset == "4" || reset == "8";  // cold start, factory reset
  }
  if (!coldStart) return;
  ++link.MutableState().gpsColdStarts;
  if (powered_) Restart(Clock::now(), link);
}

}  // namespace sim
