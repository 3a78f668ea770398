#include "settings/answer_parser.h"

#include <algorithm>
#include <cctype>

#include "settings/message_format.h"
#include "settings/stored_message_lines.h"

namespace settings {

namespace {

constexpr std::string_view kAnswerMarker = "GSMATResp!";
constexpr std::size_t kMaxFirmwareText = 21;
constexpr std::size_t kImeiDigits = 15;

// Where the line after the first whole line that is the echo starts: the
// command, then its line end. npos while there is none.
std::size_t LineAfterEcho(std::string_view buffer, std::string_view echo) {
  for (std::size_t start = 0; start < buffer.size();) {
    const std::size_t end = buffer.find('\n', start);
    if (end == std::string_view::npos) return std::string_view::npos;
    const std::string_view line = buffer.substr(start, end - start);
    if (line.starts_with(echo) && (line.size() == echo.size() || line[echo.size()] == '\r')) return end + 1;
    start = end + 1;
  }
  return std::string_view::npos;
}

// Where the answer after the command's echo begins: after the first echo that
// starts a line and that a CR or LF ends (the module answers "\r\n" and
// its lines after it). npos while there is none.
std::size_t AnswerStart(std::string_view buffer, std::string_view echo) {
  for (std::size_t at = buffer.find(echo); at != std::string_view::npos; at = buffer.find(echo, at + 1)) {
    const std::size_t end = at + echo.size();
    if ((at == 0 || buffer[at - 1] == '\n') && end < buffer.size() && (buffer[end] == '\r' || buffer[end] == '\n')) {
      return end + 1;
    }
  }
  return std::string_view::npos;
}

// The first line from `start` on that is not empty, without its line end;
// false while it has not ended yet.
bool FirstTextFrom(std::string_view buffer, std::size_t start, std::string_view* text) {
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

// The stored text as the module shows it: the text written, then the line
// end that the module adds (CR LF, or LF alone).
bool IsTextWritten(std::string_view line, std::string_view written) {
  return line == written || (line.size() == written.size() + 1 && line.starts_with(written) && line.back() == '\r');
}

}  // namespace

bool AnswerHasBegun(std::string_view received, const ExpectedAnswer& expected) {
  // Without a command nothing is awaited; without the marker nothing came from the module.
  return !expected.echo.empty() && received.find(kAnswerMarker) != std::string_view::npos &&
         AnswerStart(received, expected.echo) != std::string_view::npos;
}

ParsedAnswer ParseAnswer(std::string_view received, const ExpectedAnswer& expected, bool begun) {
  ParsedAnswer answer;
  if (expected.echo.empty() || (!begun && !AnswerHasBegun(received, expected))) return answer;
  const std::size_t from = begun ? 0 : AnswerStart(received, expected.echo);
  if (expected.check == ExpectedAnswer::Check::Imei) {
    std::string_view imei;
    if (FirstTextFrom(received, from, &imei)) {
      answer.complete = true;
      answer.event = kOkEvent;
    }
    return answer;
  }
  // The text line of each settings message, the first of each address counting.
  std::array<std::optional<std::string>, kMessageCount> texts;
  bool textNext = false;  // the line before was a header
  int textOf = 0;         // the settings message that header named, or 0
  for (std::size_t start = from, end; (end = received.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = received.substr(start, end + 1 - start);
    if (textNext) {
      textNext = false;
      if (textOf != 0 && !texts[textOf - 1]) texts[textOf - 1] = std::string(line.substr(0, line.size() - 1));
      continue;
    }
    if (StoredMessageAddress(line)) {
      textNext = true;
      textOf = SettingsMessageOfHeader(line);
      continue;
    }
    if (line == "OK\r\n") {
      answer.complete = true;
      answer.event = kOkEvent;
      if (expected.check == ExpectedAnswer::Check::ReadBack) {
        const bool known = expected.message >= 1 && expected.message <= kMessageCount;
        const std::optional<std::string>* stored = known ? &texts[expected.message - 1] : nullptr;
        if (!stored || !*stored || !IsTextWritten(**stored, expected.text)) answer.event = kMismatchEvent;
      } else if (expected.check == ExpectedAnswer::Check::Listing) {
        answer.listed = std::move(texts);
      }
      return answer;
    }
    if (line == "ERROR\r\n") {
      answer.complete = true;
      answer.event = kErrorEvent;
      return answer;
    }
  }
  return answer;
}

unsigned DispatchListedMessages(SettingsValues& values, const ParsedAnswer& listing) {
  unsigned found = 0;
  for (int k = 1; k <= kMessageCount; ++k) {
    const std::optional<std::string>& text = listing.listed[k - 1];
    if (!text) continue;
    ApplyMessage(values, k, text->data(), text->size());
    found |= 1u << (k - 1);
  }
  return found;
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
  if (!FirstTextFrom(buffer, LineAfterEcho(buffer, "at+gsn"), &imei) || imei.size() != kImeiDigits ||
      !std::all_of(imei.begin(), imei.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  *text = std::string(imei);
  return true;
}

}  // namespace settings
