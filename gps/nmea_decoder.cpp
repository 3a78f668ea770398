#include "gps/nmea_decoder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gps/line_dispatch.h"

namespace {

// The session reader's buffer: at most 4095 bytes of data and a NUL.
constexpr unsigned kBufferSize = 4096;
constexpr unsigned kMaxData = kBufferSize - 1;

// The decoder has no window: box texts, log lines and repaints go nowhere.
class NoDialog : public IGpsDialog {
 public:
  void AppendLog(const char*, int, COLORREF) override {}
  void SetBoxText(int, const char*) override {}
  void InvalidateWholeWindow() override {}
  void InvalidatePanel(const PanelRect&) override {}
};

// Turns a line feed with no carriage return before it into CR LF, also
// across the pieces of a stream.
class LineEndRepair {
 public:
  std::string Repair(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (char c : raw) {
      if (c == '\n' && last_ != '\r') out += '\r';
      out += c;
      last_ = c;
    }
    return out;
  }
  // What completes a last line that has no line end; empty when it has one.
  std::string_view MissingEnd() const {
    if (!started() || last_ == '\n') return "";
    return last_ == '\r' ? "\n" : "\r\n";
  }

 private:
  bool started() const { return last_ != kNothingYet; }
  static constexpr int kNothingYet = 256;
  int last_ = kNothingYet;
};

// Hands bytes to the dispatch the way the session reader does: reads of at
// most 4095 bytes behind the kept tail of an unfinished line.
class ReaderFeed {
 public:
  explicit ReaderFeed(LineDispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(kMaxData - kept_, bytes.size()));
      std::memcpy(buffer_ + kept_, bytes.data(), n);
      bytes.remove_prefix(n);
      const unsigned total = kept_ + n;
      buffer_[total] = '\0';
      const unsigned rest = dispatcher_.DispatchReceived(buffer_, total);
      std::memmove(buffer_, buffer_ + total - rest, rest);
      // A full buffer without a line end can never become a line: drop it and read on.
      kept_ = rest < kMaxData ? rest : 0;
    }
  }

 private:
  LineDispatcher& dispatcher_;
  char buffer_[kBufferSize];
  unsigned kept_ = 0;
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

  ReaderFeed feed(dispatcher);
  LineEndRepair repair;
  char raw[kBufferSize];
  std::size_t n;
  while ((n = std::fread(raw, 1, sizeof raw, in)) > 0) feed.Feed(repair.Repair(std::string_view(raw, n)));
  if (std::ferror(in)) return false;
  feed.Feed(repair.MissingEnd());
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
