// The session's receive path: the receive buffer as the tracker reader feeds
// it, at read boundaries the fuzzer chooses, with the line dispatch and the NMEA parsers
// behind it. Where the reads fall must not lose, repeat or change a line, nor
// change the GPS status; each line is logged blue exactly when its checksum is
// good, a stored GPRS password never; every text stays within its field.
#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gps/line_dispatch.h"
#include "gps/receive_buffer.h"
#include "gps/status_json.h"
#include "settings/stored_message_lines.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/require.h"
#include "tests/gps/recording_sink.h"

namespace {

// How much one read finds waiting: the low 4 bits pick a size (0: everything
// that has arrived), bit 6 makes the read fail, bit 7 makes it return less
// than it was asked for.
constexpr std::size_t kReadSizes[16] = {0, 1, 2, 3, 5, 8, 64, 127, 128, 300, 1000, 2047, 4094, 4095, 4096, 5000};

struct Session {
  RecordingSink dialog;
  gps::SharedGpsStatus gps;
  std::atomic<std::int32_t> receiverType{gps::RECEIVER_UNKNOWN};
  gps::LineDispatcher dispatch{dialog, gps, receiverType, StillClock()};

  static gps::GpsClock StillClock() {
    gps::GpsClock clock;
    clock.tick = [] { return 1u; };
    clock.pause = nullptr;
    return clock;
  }
};

// Hands the stream to a receive buffer one read at a time, as the session
// reader reads: no more than fits behind the kept tail. `choose` gives each
// read's choice byte (see kReadSizes). Bytes a read does not take stay waiting
// for the next.
template <typename Choose>
void Receive(Session& session, std::string_view stream, Choose choose) {
  gps::ReceiveBuffer buffer;
  const gps::ReceivedTextSink sink = [&](const char* text, unsigned length) {
    Require(length <= gps::ReceiveBuffer::kMaxData && text[length] == '\0',
            "the dispatch gets at most 4095 bytes, NUL-terminated");
    return session.dispatch.DispatchReceived(text, length);
  };
  char read[gps::ReceiveBuffer::kSize];
  while (!stream.empty()) {
    const std::uint8_t choice = choose();
    const std::size_t size = kReadSizes[choice & 0x0F];
    const std::size_t waiting = size == 0 ? stream.size() : std::min(size, stream.size());
    const std::size_t asked = std::min(waiting, buffer.Room());
    if (choice & 0x40) continue;  // a failed read takes nothing
    const std::size_t got = choice & 0x80 ? (asked + 1) / 2 : asked;
    std::memcpy(read, stream.data(), got);
    stream.remove_prefix(got);
    buffer.Feed(std::string_view(read, got), sink);
    Require(buffer.Kept() < gps::ReceiveBuffer::kMaxData, "the kept tail always leaves room for a read");
  }
}

std::vector<std::string> LoggedLines(const RecordingSink& dialog) {
  std::vector<std::string> lines;
  for (const RecordingSink::Log& log : dialog.logs) lines.push_back(log.text);
  return lines;
}

// The lines of the stream, each without its line feed; the unfinished last one
// is not a line yet.
std::vector<std::string> StreamLines(std::string_view stream) {
  std::vector<std::string> lines;
  for (std::size_t end; (end = stream.find('\n')) != std::string_view::npos; stream.remove_prefix(end + 1))
    lines.emplace_back(stream.substr(0, end));
  return lines;
}

bool AllShorterThan(std::string_view stream, std::size_t length) {
  for (std::size_t start = 0; start <= stream.size();) {
    std::size_t end = stream.find('\n', start);
    if (end == std::string_view::npos) end = stream.size();
    if (end - start >= length) return false;
    start = end + 1;
  }
  return true;
}

// "*hh" four characters before the end and hh the XOR of what lies between
// the first character and the asterisk.
bool HasGoodChecksum(std::string_view line) {
  if (line.size() < 6 || line[line.size() - 4] != '*') return false;
  unsigned sum = 0;
  for (char c : line.substr(1, line.size() - 5)) sum ^= static_cast<unsigned char>(c);
  unsigned given = 0;
  const char* first = line.data() + line.size() - 3;
  const auto [end, error] = std::from_chars(first, first + 2, given, 16);
  return error == std::errc() && end == first + 2 && given == sum;
}

// The position of the fourth field of the line's first line (up to its first
// CR or LF), where message 3 keeps the GPRS password; nothing when that line
// has fewer fields.
std::optional<std::size_t> PasswordField(std::string_view line) {
  line = line.substr(0, line.find_first_of("\r\n"));
  std::size_t field = 0;
  for (int comma = 0; comma < 3; ++comma) {
    field = line.find(',', field);
    if (field == std::string_view::npos) return std::nullopt;
    ++field;
  }
  return field;
}

// `logged` is `sent` with its fourth comma-separated field, up to the next
// comma or line end, shown as "***".
bool ShowsPasswordHidden(std::string_view sent, std::size_t field, std::string_view logged) {
  const std::size_t after = sent.find_first_of(",\r\n", field);
  const std::string_view rest = after == std::string_view::npos ? std::string_view() : sent.substr(after);
  return logged.substr(0, field) == sent.substr(0, field) && logged.substr(field) == std::string("***").append(rest);
}

// "$", at least three capitals and a comma: a sentence, whatever its checksum.
bool LooksLikeSentence(std::string_view line) {
  std::size_t capitals = 0;
  while (1 + capitals < line.size() && line[1 + capitals] >= 'A' && line[1 + capitals] <= 'Z') ++capitals;
  return line.starts_with('$') && capitals >= 3 && 1 + capitals < line.size() && line[1 + capitals] == ',';
}

// Each line is logged as it was sent, except the stored text of message 3,
// which shows its GPRS password as "***". That text is the first line after a
// header naming the address "+3" that is no sentence and has a fourth field;
// other lines may come between (reports, empty lines, sentences whose checksum
// failed), while an "OK" or "ERROR" line or another header ends the wait.
// Lines with a good checksum are sentences and never any of these.
bool LoggedAsSent(const std::vector<std::string>& sent, const std::vector<std::string>& logged) {
  if (sent.size() != logged.size()) return false;
  bool waiting = false;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::string_view line = sent[i];
    if (HasGoodChecksum(line)) {
      if (logged[i] != line) return false;
    } else if (const auto address = settings::StoredMessageAddress(line)) {
      waiting = *address == "+3";
      if (logged[i] != line) return false;
    } else if (const auto field = PasswordField(line); waiting && field && !LooksLikeSentence(line)) {
      waiting = false;
      if (!ShowsPasswordHidden(line, *field, logged[i])) return false;
    } else {
      if (line == "OK\r" || line == "ERROR\r") waiting = false;
      if (logged[i] != line) return false;
    }
  }
  return true;
}

template <std::size_t N>
bool Fits(const char (&text)[N]) {
  return ::strnlen(text, N) < N;
}

bool TextsFit(const gps::GPS_STATUS& s) {
  for (const gps::SATELLITE_SLOT& slot : s.sats)
    if (!Fits(slot.prn)) return false;
  return Fits(s.dateText) && Fits(s.timeText) && Fits(s.courseText) && Fits(s.speedText) && Fits(s.fixText) &&
         Fits(s.hdopText) && Fits(s.pdopText) && Fits(s.latHemisphere) && Fits(s.latText) && Fits(s.lonHemisphere) &&
         Fits(s.lonText) && Fits(s.ttffText);
}

}  // namespace

// The last byte says how many reads (up to 64) the bytes before it steer, one
// each; the rest, from the front, is the stream. Later reads take everything.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::vector<std::uint8_t> reads(input.ChoiceBelow(65));
  for (std::uint8_t& read : reads) read = input.Choice();
  const std::string stream(input.TakeRest());
  std::size_t next = 0;

  gps::g_keyIntCount = gps::g_vibrationCount = 0;  // a session starts them at 0
  Session chosen;
  Receive(chosen, stream, [&] { return next < reads.size() ? reads[next++] : std::uint8_t{0}; });
  gps::g_keyIntCount = gps::g_vibrationCount = 0;
  Session whole;
  Receive(whole, stream, [] { return std::uint8_t{0}; });

  const std::vector<std::string> lines = LoggedLines(chosen.dialog);
  Require(lines == LoggedLines(whole.dialog), "the lines handled do not depend on where the reads fall");
  gps::StatusJsonWriter chosenJson, wholeJson;
  Require(chosenJson.Line("", chosen.gps.Snapshot()) == wholeJson.Line("", whole.gps.Snapshot()),
          "the GPS status does not depend on where the reads fall");
  for (const RecordingSink::Log& log : chosen.dialog.logs)
    Require(log.colour == platform::kBlue ? HasGoodChecksum(log.text) : log.colour == platform::kGreen,
            "a line is blue when its checksum is good, green otherwise");
  // Lines shorter than the buffer arrive whole; a longer one is dropped in
  // pieces of the buffer's size.
  if (AllShorterThan(stream, gps::ReceiveBuffer::kMaxData)) {
    const std::vector<std::string> sent = StreamLines(stream);
    Require(LoggedAsSent(sent, lines), "every line is handled once, as it was sent, a stored GPRS password hidden");
    for (std::size_t i = 0; i < sent.size(); ++i)
      Require(chosen.dialog.logs[i].colour == (HasGoodChecksum(sent[i]) ? platform::kBlue : platform::kGreen),
              "a line is blue exactly when its checksum is good");
  }
  for (const auto& [id, text] : chosen.dialog.boxes)
    Require(text.size() <= 63, "a box text holds at most 63 characters");
  Require(TextsFit(chosen.gps.Snapshot()), "every status text ends within its field");
  return 0;
}
