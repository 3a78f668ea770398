#include "gps/nmea_decoder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gps/line_dispatch.h"
#include "gps/receive_buffer.h"

namespace {

// The decoder has no window: box texts, log lines and repaints go nowhere.
class NoDialog : public IGpsDialog {
 public:
  void AppendLog(const char*, int, COLORREF) override {}
  void SetBoxText(int, const char*) override {}
  void InvalidateWholeWindow() override {}
  void InvalidatePanel(const PanelRect&) override {}
};

// The capture's own clock, so that the time to first fix is that of the
// recording, not of the decoding: milliseconds of receiver time since the
// first $GPRMC, read to the second from each $GPRMC's "hh:mm:ss" once parsed,
// plus one (a tick of 0 means that no sentence has been seen yet).
class CaptureClock {
 public:
  std::uint32_t Tick() const { return 1 + elapsedSeconds_ * 1000; }

  void SawTimeOfDay(const char* hhmmss) {
    int hours, minutes, seconds;
    if (std::sscanf(hhmmss, "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3) return;
    const int now = (hours * 60 + minutes) * 60 + seconds;
    if (last_ >= 0) elapsedSeconds_ += static_cast<std::uint32_t>((now - last_ + kSecondsPerDay) % kSecondsPerDay);
    last_ = now;
  }

 private:
  static constexpr int kSecondsPerDay = 24 * 60 * 60;
  int last_ = -1;  // seconds of the day of the latest $GPRMC; -1 = none yet
  std::uint32_t elapsedSeconds_ = 0;
};

void AppendJsonString(std::string& out, const char* text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Control characters, and bytes that are no UTF-8 on their own, as the code point of the byte.
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  out += '"';
}

void AppendKey(std::string& out, const char* key) {
  if (out.size() > 1) out += ',';
  AppendJsonString(out, key);
  out += ':';
}

void AppendText(std::string& out, const char* key, const char* value) {
  AppendKey(out, key);
  AppendJsonString(out, value);
}

void AppendNumber(std::string& out, const char* key, long long value) {
  AppendKey(out, key);
  out += std::to_string(value);
}

void AppendFlag(std::string& out, const char* key, bool value) {
  AppendKey(out, key);
  out += value ? "true" : "false";
}

}  // namespace

std::string GpsStatusJson(std::string_view sentence, const GPS_STATUS& s) {
  std::string out = "{";
  AppendText(out, "sentence", std::string(sentence).c_str());
  AppendText(out, "dateText", s.dateText);
  AppendText(out, "timeText", s.timeText);
  AppendText(out, "courseText", s.courseText);
  AppendText(out, "speedText", s.speedText);
  AppendText(out, "fixText", s.fixText);
  AppendText(out, "hdopText", s.hdopText);
  AppendText(out, "pdopText", s.pdopText);
  AppendText(out, "latHemisphere", s.latHemisphere);
  AppendText(out, "latText", s.latText);
  AppendText(out, "lonHemisphere", s.lonHemisphere);
  AppendText(out, "lonText", s.lonText);
  AppendNumber(out, "satsInView", s.satsInView);
  AppendText(out, "ttffText", s.ttffText);
  AppendNumber(out, "firstSentenceTick", s.firstSentenceTick);
  AppendFlag(out, "ttffKnown", s.ttffKnown);
  AppendFlag(out, "rmcValid", s.rmcValid);
  AppendFlag(out, "gsaValid", s.gsaValid);
  AppendFlag(out, "gsvValid", s.gsvValid);
  AppendKey(out, "sats");
  out += '[';
  for (int i = 0; i < kSatelliteSlots; ++i) {
    const SATELLITE_SLOT& slot = s.sats[i];
    std::string one = "{";
    AppendText(one, "prn", slot.prn);
    AppendFlag(one, "used", slot.used);
    AppendNumber(one, "snr", slot.snr);
    AppendNumber(one, "x", slot.x);
    AppendNumber(one, "y", slot.y);
    out += one;
    out += i + 1 < kSatelliteSlots ? "}," : "}";
  }
  out += "]}";
  return out;
}

bool DecodeNmeaStream(std::FILE* in, std::FILE* out) {
  NoDialog dialog;
  SharedGpsStatus gps;
  std::atomic<std::int32_t> receiverType{RECEIVER_UNKNOWN};
  CaptureClock captureClock;
  GpsClock clock;
  clock.tick = [&captureClock] { return captureClock.Tick(); };
  clock.pause = nullptr;  // the pauses only hold back a live reader
  LineDispatcher dispatcher(dialog, gps, receiverType, clock);
  dispatcher.SetParsedListener([&](std::string_view sentence) {
    const GPS_STATUS status = gps.Snapshot();
    if (sentence == "GPRMC") captureClock.SawTimeOfDay(status.timeText);
    const std::string line = GpsStatusJson(sentence, status) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  });

  // Read as the session reader reads, with the capture's line ends made the tracker's.
  ReceiveBuffer buffer(ReceiveBuffer::LineEnds::Repaired);
  const ReceivedTextSink sink = DispatchTo(dispatcher);
  char raw[ReceiveBuffer::kSize];
  std::size_t n;
  while ((n = std::fread(raw, 1, sizeof raw, in)) > 0) buffer.Feed(std::string_view(raw, n), sink);
  if (std::ferror(in)) return false;
  buffer.EndOfStream(sink);
  return true;
}

int RunNmeaDecoder(const char* path) {
  const bool standardInput = std::strcmp(path, "-") == 0;
  std::FILE* in = standardInput ? stdin : std::fopen(path, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "qz380test: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const bool ok = DecodeNmeaStream(in, stdout);
  const int readError = errno;
  if (!standardInput) std::fclose(in);
  std::fflush(stdout);
  if (!ok) {
    std::fprintf(stderr, "qz380test: cannot read %s: %s\n", standardInput ? "standard input" : path,
                 std::strerror(readError));
    return 1;
  }
  return 0;
}
