#include "settings/answer_parser.h"

#include <algorithm>
#include <cctype>

#include "settings/message_format.h"

namespace {

constexpr std::string_view kAnswerMarker = "GSMATResp!";
constexpr std::string_view kReadBackHeaderEnd = ",\r\n";
constexpr std::string_view kListingHeaderEnd = ",,\r\n";
constexpr std::size_t kReadBackTextOffset = 7;  // from the marker's start: "+k" in quotes, ",\r\n"
constexpr std::size_t kListingTextOffset = 8;   // "+k" in quotes, ",,\r\n"
constexpr std::size_t kMaxFirmwareText = 21;
constexpr std::size_t kImeiDigits = 15;

// Where the line after the first whole line that begins with `echo` starts; npos while there is none.
std::size_t LineAfterEcho(std::string_view buffer, std::string_view echo) {
  for (std::size_t start = 0; start < buffer.size();) {
    const std::size_t end = buffer.find('\n', start);
    if (end == std::string_view::npos) return std::string_view::npos;
    if (buffer.substr(start).starts_with(echo)) return end + 1;
    start = end + 1;
  }
  return std::string_view::npos;
}

// The first line after the echo that is not empty, without its line end;
// false while it has not ended yet.
bool FirstTextAfterEcho(std::string_view buffer, std::string_view echo, std::string_view* text) {
  std::size_t start = LineAfterEcho(buffer, echo);
  while (start != std::string_view::npos && start < buffer.size()) {
    const std::size_t end = buffer.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return false;
    if (end > start) {
      *text = buffer.substr(start, end - start);
      return true;
    }
    const std::size_t next = buffer.find('\n', start);
    start = next == std::string_view::npos ? next : next + 1;
  }
  return false;
}

// True when `line` stands as a whole line of the buffer at or after `from`:
// after a line feed, before CR LF or LF.
bool HasWholeLine(std::string_view buffer, std::size_t from, std::string_view line) {
  for (std::size_t at = buffer.find(line, from); at != std::string_view::npos; at = buffer.find(line, at + 1)) {
    const std::string_view rest = buffer.substr(at + line.size());
    if ((at == 0 || buffer[at - 1] == '\n') && (rest.starts_with("\r\n") || rest.starts_with("\n"))) return true;
  }
  return false;
}

// The read-back of message k holds the text that the fields compose now.
bool ReadBackMatches(std::string_view buffer, int k, IConfigLink& dialog) {
  char composed[kMessageCapacity];
  if (!dialog.WithControls([&](IConfigControls& fields) { ComposeMessage(fields, k, composed, sizeof composed); })) {
    return false;
  }
  const std::size_t marker = FindMessageMarker(buffer, k, kReadBackHeaderEnd);
  return marker != std::string_view::npos && HasWholeLine(buffer, marker + kReadBackTextOffset, composed);
}

}  // namespace

std::size_t FindMessageMarker(std::string_view buffer, int k, std::string_view after) {
  const std::string marker = "\"+" + std::to_string(k) + "\"";
  for (std::size_t at = buffer.find(marker); at != std::string_view::npos; at = buffer.find(marker, at + 1)) {
    if (buffer.substr(at + marker.size()).starts_with(after)) return at;
  }
  return std::string_view::npos;
}

unsigned DispatchListedMessages(IConfigControls& fields, const char* buffer, std::size_t length) {
  const std::string_view all(buffer, length);
  unsigned listed = 0;
  for (int k = 1; k <= kMessageCount; ++k) {
    const std::size_t marker = FindMessageMarker(all, k, kListingHeaderEnd);
    if (marker == std::string_view::npos) continue;
    const std::size_t text = marker + kListingTextOffset;
    ApplyMessage(fields, k, buffer + text, length - text);
    listed |= 1u << (k - 1);
  }
  return listed;
}

ParsedAnswer ParseAnswer(const char* buffer, std::size_t length, std::int32_t answerKind, IConfigLink& dialog) {
  const std::string_view all(buffer, length);
  ParsedAnswer answer;
  if (all.find(kAnswerMarker) == std::string_view::npos) return answer;
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = all.substr(start, end + 1 - start);
    if (line.starts_with("OK\r\n")) {
      answer.complete = true;
      answer.event = kOkEvent;
      if (answerKind >= 1 && answerKind <= kMessageCount) {
        if (!ReadBackMatches(all, answerKind, dialog)) answer.event = kMismatchEvent;
      } else if (answerKind == kCheckListing) {
        dialog.WithControls([&](IConfigControls& fields) { answer.listed = DispatchListedMessages(fields, buffer, length); });
      }
      return answer;
    }
    if (line.starts_with("ERROR\r\n")) {
      answer.complete = true;
      answer.event = kErrorEvent;
      return answer;
    }
    if (line.starts_with("at+gsn")) {
      std::string_view imei;
      if (FirstTextAfterEcho(all.substr(start), "at+gsn", &imei)) {
        answer.complete = true;
        answer.event = kOkEvent;
      }
      return answer;
    }
  }
  return answer;
}

bool CaptureFirmwareText(std::string_view buffer, std::string* text) {
  const std::size_t line = LineAfterEcho(buffer, "qz+fwv");
  if (line == std::string_view::npos) return false;
  const std::size_t from = buffer.find_first_of("F\r\n", line);
  if (from == std::string_view::npos || buffer[from] != 'F') return false;
  const std::string_view version = buffer.substr(from, kMaxFirmwareText);
  const std::size_t end = std::min(version.find_first_of("\r\n"), version.size());
  if (end == version.size() && version.size() < kMaxFirmwareText) return false;  // the line goes on
  *text = std::string(version.substr(0, end));
  return true;
}

bool CaptureImeiText(std::string_view buffer, std::string* text) {
  std::string_view imei;
  if (!FirstTextAfterEcho(buffer, "at+gsn", &imei) || imei.size() != kImeiDigits ||
      !std::all_of(imei.begin(), imei.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  *text = std::string(imei);
  return true;
}
