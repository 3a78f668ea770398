#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "settings/settings_values.h"

// Reading the GSM module's answers to the message-store commands. The
// tracker marks them with a "GSMATResp!" line; the module echoes each command
// and ends its answer with an "OK\r\n" or "ERROR\r\n" line. A stored message
// appears as a "+CMGR:" (read) or "+CMGL:" (listing) header line that names
// its address, and the line after the header is its text.

namespace settings {

// The answer events, in the order a wait reports them when more are set.
enum AnswerEvent : int { kNoEvent = -1, kOkEvent = 0, kErrorEvent = 1, kMismatchEvent = 2 };

// What the answer to the command just sent is looked at for. Only the lines
// after the command's own echo count: anything before it answered something else.
struct ExpectedAnswer {
  enum class Check {
    Nothing,   // its result line
    ReadBack,  // message k read back: its text must be the one written
    Listing,   // the stored messages
    Imei,      // the IMEI: the first line after the echo that is not empty
  };
  ExpectedAnswer() = default;
  explicit ExpectedAnswer(Check what, int k = 0, std::string written = {})
      : check(what), message(k), text(std::move(written)) {}

  std::string echo;  // the command as sent, without its CR
  Check check = Check::Nothing;
  int message = 0;   // ReadBack: k
  std::string text;  // ReadBack: the text written, as composed
};

struct ParsedAnswer {
  bool complete = false;  // an answer has ended: its bytes are handled
  AnswerEvent event = kNoEvent;
  // A listing: the text line of each settings message k found (message 1 first).
  std::array<std::optional<std::string>, kMessageCount> listed;
};

// Looks at the bytes received since the command, line by line after its echo,
// when they hold the marker. The first "OK" line sets the OK event once its
// check passes, else the mismatch event; an "ERROR" line (not "+CMS ERROR")
// sets the ERROR event; the IMEI line ends the IMEI's answer. A line after a
// header is a message's text, never a result line or a header. Without any
// of these the answer is not complete yet. The first header of an address
// counts. `begun`: the bytes go on from an answer whose marker and echo came
// before them (a full buffer dropped meanwhile).
ParsedAnswer ParseAnswer(std::string_view received, const ExpectedAnswer& expected, bool begun = false);
// True once the bytes hold the marker and the command's own echo line.
bool AnswerHasBegun(std::string_view received, const ExpectedAnswer& expected);

// Applies each settings message that a listing held to the values; returns
// which were found (bit k-1 for message k).
unsigned DispatchListedMessages(SettingsValues& values, const ParsedAnswer& listing);

// True, with the text, once the answer to "qz+fwv" holds the firmware version:
// the line after the echo from its first 'F' on, at most 21 characters, up to
// its line end.
bool CaptureFirmwareText(std::string_view buffer, std::string* text);
// True, with the text, once the first line after the echo "at+gsn" that is not
// empty has arrived and is exactly 15 digits.
bool CaptureImeiText(std::string_view buffer, std::string* text);

}  // namespace settings
