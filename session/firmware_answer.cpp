#include "session/firmware_answer.h"

#include <algorithm>

#include "settings/answer_parser.h"

namespace session {

namespace {

// An answer holds the echo, an empty line and the text; a few lines more and
// the text is not coming.
constexpr int kAnswerLines = 4;

}  // namespace

std::optional<std::string> FirmwareAnswer::LinesReceived(std::string_view lines) {
  std::optional<std::string> found;
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = lines.substr(start, end + 1 - start);
    if (line.starts_with("qz+fwv")) {
      awaiting_ = true;
      answer_.clear();
    }
    if (!awaiting_) continue;
    answer_ += line;
    std::string text;
    if (settings::CaptureFirmwareText(answer_, &text)) {
      found = std::move(text);
    } else if (std::count(answer_.begin(), answer_.end(), '\n') < kAnswerLines) {
      continue;
    }
    awaiting_ = false;
  }
  return found;
}

}  // namespace session
