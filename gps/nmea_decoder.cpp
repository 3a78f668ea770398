#include "gps/nmea_decoder.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "gps/line_dispatch.h"
#include "gps/receive_buffer.h"
#include "gps/status_json.h"
#include "platform/regular_file.h"
#include "platform/standard_streams.h"

namespace gps {

namespace {

// The decoder has no window: box texts, log lines and repaints go nowhere.
class NoWindow : public ILineDispatchSink {
 public:
  void AppendLog(const char*, int, platform::COLORREF) override {}
  void ReceiverVersionShown(ReceiverVersion, const std::string&) override {}
  void ImeiCaptured(const std::string&) override {}
  void ReportsCounted(std::int32_t, std::int32_t) override {}
  void ReceiverTypeChanged(std::int32_t) override {}
  void PanelChanged() override {}
};

// The capture's own clock, so that the time to first fix is that of the
// recording, not of the decoding: milliseconds of receiver time since the
// first $GPRMC, read to the second from each $GPRMC's "hh:mm:ss" once parsed,
// plus one (a tick of 0 means that no sentence has been seen yet).
class CaptureClock {
 public:
  std::uint32_t Tick() const { return 1 + elapsedSeconds_ * 1000; }

  // `hhmmss` is the status's time text, "hh:mm:ss", or empty while none has been read.
  void SawTimeOfDay(std::string_view hhmmss) {
    if (hhmmss.size() != 8 || hhmmss[2] != ':' || hhmmss[5] != ':') return;
    const auto number = [&](std::size_t at) {
      const char high = hhmmss[at], low = hhmmss[at + 1];
      return high >= '0' && high <= '9' && low >= '0' && low <= '9' ? (high - '0') * 10 + (low - '0') : -1;
    };
    const int hours = number(0), minutes = number(3), seconds = number(6);
    if (hours < 0 || minutes < 0 || seconds < 0) return;
    const int now = (hours * 60 + minutes) * 60 + seconds;
    if (last_ >= 0) elapsedSeconds_ += static_cast<std::uint32_t>((now - last_ + kSecondsPerDay) % kSecondsPerDay);
    last_ = now;
  }

 private:
  static constexpr int kSecondsPerDay = 24 * 60 * 60;
  int last_ = -1;  // seconds of the day of the latest $GPRMC; -1 = none yet
  std::uint32_t elapsedSeconds_ = 0;
};

}  // namespace

bool DecodeNmeaStream(std::FILE* in, std::FILE* out) {
  NoWindow window;
  SharedGpsStatus gps;
  std::atomic<std::int32_t> receiverType{RECEIVER_UNKNOWN};
  CaptureClock captureClock;
  GpsClock clock;
  clock.tick = [&captureClock] { return captureClock.Tick(); };
  clock.pause = nullptr;  // the pauses only hold back a live reader
  LineDispatcher dispatcher(window, gps, receiverType, clock);
  StatusJsonWriter json;
  dispatcher.SetParsedListener([&](std::string_view sentence) {
    const GPS_STATUS status = gps.Snapshot();
    if (sentence == "GPRMC") captureClock.SawTimeOfDay(status.timeText);
    const std::string_view line = json.Line(sentence, status);
    std::fwrite(line.data(), 1, line.size(), out);
  });

  // Read as the session reader reads, with the capture's line ends made the tracker's.
  ReceiveBuffer buffer(ReceiveBuffer::LineEnds::Repaired);
  const ReceivedTextSink sink = DispatchTo(dispatcher);
  char raw[ReceiveBuffer::kSize];
  std::size_t n;
  while (!std::ferror(out) && (n = std::fread(raw, 1, sizeof raw, in)) > 0) buffer.Feed(std::string_view(raw, n), sink);
  if (std::ferror(in)) return false;
  buffer.EndOfStream(sink);
  return std::fflush(out) == 0 && !std::ferror(out);
}

int RunNmeaDecoder(const char* path) {
  // The capture's bytes in, the JSON lines out, as they are on every system.
  platform::MakeStandardStreamsBinary();
  const bool standardInput = std::strcmp(path, "-") == 0;
  std::FILE* in = standardInput ? stdin : platform::OpenFileForReading(path);
  if (in == nullptr) {
    std::fprintf(stderr, "qz380test: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
#ifdef SIGPIPE
  // A reader that has gone is a failed write like any other, reported below,
  // rather than the end of the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const bool ok = DecodeNmeaStream(in, stdout);
  const int error = errno;
  const bool readFailed = std::ferror(in);
  if (!standardInput) std::fclose(in);
  if (ok) return 0;
  if (readFailed) {
    std::fprintf(stderr, "qz380test: cannot read %s: %s\n", standardInput ? "standard input" : path,
                 std::strerror(error));
  } else {
    std::fprintf(stderr, "qz380test: cannot write standard output: %s\n", std::strerror(error));
  }
  return 1;
}

}  // namespace gps
