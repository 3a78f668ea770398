#include "gps/line_dispatch.h"

#include <algorithm>
#include <string>
#include <utility>

#include "gps/nmea_parse.h"
#include "gps/sentence_signal.h"
#include "platform/colorref.h"
#include "settings/stored_message_lines.h"

namespace gps {

std::int32_t g_keyIntCount = 0;
std::int32_t g_vibrationCount = 0;

namespace {

// The boxes take at most this many characters of a banner, firmware or IMEI text.
constexpr std::size_t kMaxBoxText = 63;
// The IMEI starts behind the echo "at+gsn", its carriage return and the answer's empty line.
constexpr std::size_t kImeiOffset = 9;
constexpr std::size_t kImeiWindow = 64;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Applies a pattern "literal%s" to the text like a formatted scan: the
// literal must match character by character, a blank in it skips any white
// space, and %s takes the following run of non-white characters (leading
// white space skipped), at most kMaxBoxText of them. Empty when the literal
// does not match or nothing follows.
std::string ScanValue(std::string_view text, std::string_view literal) {
  std::size_t i = 0;
  for (char c : literal) {
    if (c == ' ') {
      while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    } else if (i < text.size() && text[i] == c) {
      ++i;
    } else {
      return "";
    }
  }
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  std::string value;
  while (i < text.size() && text[i] != '\0' && !IsWhiteSpace(text[i]) && value.size() < kMaxBoxText) {
    value += text[i++];
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "$...*hh" and a last character (normally the carriage return), with hh the
// XOR of everything between "$" and "*".
bool HasGoodChecksum(std::string_view line) {
  const std::size_t n = line.size();
  if (n <= 5 || line[n - 4] != '*') return false;
  unsigned char sum = 0;
  for (std::size_t i = 1; i <= n - 5; ++i) sum ^= static_cast<unsigned char>(line[i]);
  const int high = HexDigit(line[n - 3]), low = HexDigit(line[n - 2]);
  return high >= 0 && low >= 0 && sum == high * 16 + low;
}

// An NMEA sentence as a receiver sends it, "$" and its talker and type in
// capitals ("$GPGGA,", "$PMTK001,"), whatever its checksum: no message's text,
// though a text may begin with "$" too (a GPRS port written "$6000").
bool LooksLikeSentence(std::string_view line) {
  std::size_t letters = 1;
  while (letters < line.size() && line[letters] >= 'A' && line[letters] <= 'Z') ++letters;
  return line.starts_with('$') && letters >= 4 && letters < line.size() && line[letters] == ',';
}

// The line that ends a GSM module's answer.
bool IsResultLine(std::string_view line) { return line == "OK\r" || line == "ERROR\r"; }

}  // namespace

LineDispatcher::LineDispatcher(ILineDispatchSink& sink, SharedGpsStatus& gps, std::atomic<std::int32_t>& receiverType,
                               GpsClock clock)
    : sink_(sink), gps_(gps), receiverType_(receiverType), clock_(std::move(clock)) {}

void LineDispatcher::SetReceiverType(std::int32_t receiverType) {
  if (receiverType_.exchange(receiverType) != receiverType) sink_.ReceiverTypeChanged(receiverType);
}

unsigned LineDispatcher::DispatchReceived(const char* buffer, unsigned length) {
  const std::string_view text(buffer, length);
  ShowReceiverBanners(text);
  CountReports(text);
  CaptureImei(text);

  std::size_t lineStart = 0;
  for (std::size_t end; (end = text.find('\n', lineStart)) != std::string_view::npos; lineStart = end + 1) {
    HandleSentence(buffer + lineStart, static_cast<unsigned>(end - lineStart));
  }
  return static_cast<unsigned>(text.size() - lineStart);
}

void LineDispatcher::ShowReceiverBanners(std::string_view text) {
  if (std::size_t at = text.find("$PSRFTXT,Version2:"); at != std::string_view::npos) {
    sink_.ReceiverVersionShown(ReceiverVersion::Version2, ScanValue(text.substr(at), "$PSRFTXT,Version2: "));
  } else if (at = text.find("Version2:"); at != std::string_view::npos) {
    sink_.ReceiverVersionShown(ReceiverVersion::Version2, ScanValue(text.substr(at), "Version2 "));
  }
  if (std::size_t at = text.find("$PSRFTXT,Version:"); at != std::string_view::npos) {
    sink_.ReceiverVersionShown(ReceiverVersion::Version, ScanValue(text.substr(at), "$PSRFTXT,Version: "));
    SetReceiverType(RECEIVER_SIRF);
  } else if (at = text.find("Version:"); at != std::string_view::npos) {
    sink_.ReceiverVersionShown(ReceiverVersion::Version, ScanValue(text.substr(at), "Version "));
    SetReceiverType(RECEIVER_SIRF);
  }
  if (text.find("$PMTK") != std::string_view::npos) SetReceiverType(RECEIVER_MTK);
}

void LineDispatcher::CountReports(std::string_view text) {
  const bool key = text.find("Key INT") != std::string_view::npos;
  const bool vibration = text.find("Vibration") != std::string_view::npos;
  if (key) ++g_keyIntCount;
  if (vibration) ++g_vibrationCount;
  if (key || vibration) sink_.ReportsCounted(g_keyIntCount, g_vibrationCount);
}

void LineDispatcher::CaptureImei(std::string_view text) {
  std::size_t echo = text.find("at+gsn");
  std::size_t start;
  if (echo != std::string_view::npos) {
    // The text may end before the digits: they come with the next.
    const bool digitFollows = echo + kImeiOffset >= text.size() ||
                              (text[echo + kImeiOffset] >= '0' && text[echo + kImeiOffset] <= '9');
    if (!digitFollows) echo = text.find("at+gsn", 7);
    if (echo == std::string_view::npos) return;
    start = echo + kImeiOffset;
  } else if (imeiPending_ && !text.empty() && text[0] >= '0' && text[0] <= '9') {
    start = 0;
  } else {
    imeiPending_ = false;
    return;
  }
  // A read may end anywhere in the answer: one that ends before its digits'
  // carriage return leaves them to the next text, which begins with them
  // (they follow the answer's last line feed, so they are the tail kept).
  imeiPending_ = false;
  const std::string_view window = text.substr(std::min(start, text.size()), kImeiWindow);
  const std::size_t end = window.find('\r');
  if (end == std::string_view::npos) {
    // No end within 64 characters leaves the IMEI as it is.
    imeiPending_ = window.size() < kImeiWindow && window.find('\n') == std::string_view::npos;
    return;
  }
  sink_.ImeiCaptured(std::string(window.substr(0, end)));
}

void LineDispatcher::HandleSentence(const char* line, unsigned length) {
  const std::string_view text(line, length);
  if (!HasGoodChecksum(text)) {
    LogOther(text);
    return;
  }
  sink_.AppendLog(line, static_cast<int>(length), platform::kBlue);
  gps_.Update([&](GPS_STATUS& s) {
    if (s.firstSentenceTick == 0) s.firstSentenceTick = clock_.tick();
  });

  std::string_view parsed;
  if (text.starts_with("$GPRMC")) {
    ParseRMC(gps_, line, length, clock_);
    parsed = "GPRMC";
  } else if (text.starts_with("$GPGSA")) {
    ParseGSA(gps_, line, length, clock_);
    parsed = "GPGSA";
  } else if (text.starts_with("$GPGSV")) {
    ParseGSV(gps_, line, length);
    parsed = "GPGSV";
  } else if (text.starts_with("$PMTK705")) {
    ShowFirmwareText(text);
  }
  if (!parsed.empty() && parsed_) parsed_(parsed);

  SignalSentenceArrived();
  RefreshPanel();
}

// A stored settings message's text follows the header line of a listing or a
// read that names its address; a late answer of the configuration dialog can
// reach the session log that way. Lines from elsewhere may come between the
// two: empty ones, the tracker's reports, sentences whose checksum failed.
// The text is the first line after the header that is no sentence and that
// reaches a secret field's position (a line that does not cannot show the
// secret); it is logged with the secret masked. A result line or another
// header ends the wait for it.
void LineDispatcher::LogOther(std::string_view line) {
  std::string masked;
  if (settings::StoredMessageAddress(line)) {
    secretTextOf_ = settings::SettingsMessageOfHeader(line);
  } else if (secretTextOf_ != 0 && IsResultLine(line)) {
    secretTextOf_ = 0;
  } else if (secretTextOf_ != 0 && !LooksLikeSentence(line) && settings::ReachesSecretField(secretTextOf_, line)) {
    masked = settings::MaskSecretFields(std::exchange(secretTextOf_, 0), line);
    line = masked;
  }
  sink_.AppendLog(line.data(), static_cast<int>(line.size()), platform::kGreen);
}

// The text between "$PMTK705," and the asterisk, without its last character
// (the receiver ends it with a comma), cut at the first white space.
void LineDispatcher::ShowFirmwareText(std::string_view line) {
  std::string value = ScanValue(line, "$PMTK705,");
  const std::size_t keep = line.size() > 14 ? line.size() - 14 : 0;
  if (value.size() > keep) value.resize(keep);
  sink_.ReceiverVersionShown(ReceiverVersion::Version2, value);
}

void LineDispatcher::RefreshPanel() { sink_.PanelChanged(); }

}  // namespace gps
