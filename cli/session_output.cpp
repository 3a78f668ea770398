/*
 * Turns session events into lines on standard output, as plain text or as JSON. Both observers end
 * in PrintLine, whose single mutex keeps lines from different threads apart. The text observer
 * gathers pieces in pending_ under its own lock until a CR or LF arrives; the JSON one keeps no
 * state and prints one object per event.
 */
#include "cli/session_output.h"

#include <cstdio>

namespace cli {

namespace {

std::mutex g_printing;

}  // namespace

void PrintLine(const std::string& text) {
  std::lock_guard guard(g_printing);
  // Flushed each time, so a reader on a pipe sees the line at once.
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Prints a last line that never got its line end.
SessionLogLines::~SessionLogLines() {
  if (!pending_.empty()) PrintLine(Utf8OfLatin1(pending_) + "\n");
}

void SessionLogLines::SessionLogged(std::string_view text, platform::COLORREF) {
  std::lock_guard guard(lock_);
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      // lineEnded_ outlives the call, so a CR and its LF may come in separate pieces. "a\r\nb\n"
      // prints two lines, while a second LF in a row prints an empty one.
      if (c == '\r' || !lineEnded_) PrintLine(Utf8OfLatin1(pending_) + "\n");
      pending_.clear();
      lineEnded_ = c == '\r';  // the LF of a CR LF ends no second line
    } else {
      pending_ += c;
      lineEnded_ = false;
    }
  }
}

void SessionJsonLines::SessionStarted(const session::PortEntry& port) {
  PrintLine(JsonLine().Text("event", "session_started").Text("port", port.name).Text("stable_name", port.stableName));
}

void SessionJsonLines::DeviceAnswered(const session::DeviceAnswer& answer) {
  JsonLine line;
  line.Text("event", "device_found").Flag("found", answer.found);
  if (answer.found) {
    line.Latin1("module", answer.moduleIdentity);
  } else {
    line.Latin1("failure", answer.failure).Latin1("cause", answer.cause);
  }
  PrintLine(line);
}

void SessionJsonLines::ImeiRead(const std::string& imei) {
  PrintLine(JsonLine().Text("event", "imei").Latin1("imei", imei));
}

void SessionJsonLines::LabelCompared(const session::LabelComparison& c) {
  PrintLine(JsonLine()
                .Text("event", "label")
                .Latin1("label", c.label)
                .Latin1("imei", c.imei)
                .Text("result", c.matched ? "CORRECT" : "ERROR")
                .Flag("check_digit_wrong", c.checkDigitWrong));
}

void SessionJsonLines::SessionEnded(session::EndReason reason) {
  PrintLine(JsonLine().Text("event", "session_ended").Text("reason", session::EndReasonText(reason)));
}

}  // namespace cli
