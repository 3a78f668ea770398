#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/config_link.h"

// Reading the GSM module's answers to the message-store commands. The
// tracker marks them with a "GSMATResp!" line; an answer ends with an
// "OK\r\n" or "ERROR\r\n" line. Stored messages appear under their address in
// quotes: "\"+k\",\r\n" and the text in a read-back, "\"+k\",,\r\n" and the
// text in a listing.

// What the parser checks when an answer's "OK" line arrives: nothing, the
// read-back of message k (1 to 4), or a listing.
constexpr std::int32_t kCheckNothing = 0;
constexpr std::int32_t kCheckListing = 5;

// The answer events, in the order a wait reports them when more are set.
enum AnswerEvent : int { kNoEvent = -1, kOkEvent = 0, kErrorEvent = 1, kMismatchEvent = 2 };

struct ParsedAnswer {
  bool complete = false;  // an answer has ended: its bytes are handled
  AnswerEvent event = kNoEvent;
  unsigned listed = 0;  // a listing: bit k-1 for each message k found and applied
};

// Looks at the bytes received since the last command, line by line, when they
// hold the marker. The first "OK" line sets the OK event once its check (by
// answerKind) passes, else the mismatch event; an "ERROR" line (not "+CMS
// ERROR") sets the ERROR event; the echo "at+gsn" sets the OK event once the
// line with the IMEI after it has arrived. Without any of these the answer is
// not complete yet. The checks compose or apply messages through the link.
ParsedAnswer ParseAnswer(const char* buffer, std::size_t length, std::int32_t answerKind, IConfigLink& dialog);

// Applies each of the four settings messages that a listing holds; returns
// which were found (bit k-1 for message k).
unsigned DispatchListedMessages(IConfigControls& fields, const char* buffer, std::size_t length);

// Where the first marker "\"+k\"" that `after` follows begins; npos when none.
std::size_t FindMessageMarker(std::string_view buffer, int k, std::string_view after);

// True, with the text, once the answer to "qz+fwv" holds the firmware version:
// the line after the echo from its first 'F' on, at most 21 characters, up to
// its line end.
bool CaptureFirmwareText(std::string_view buffer, std::string* text);
// True, with the text, once the first line after the echo "at+gsn" that is not
// empty has arrived and is exactly 15 digits.
bool CaptureImeiText(std::string_view buffer, std::string* text);
