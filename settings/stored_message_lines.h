#pragma once
#include <optional>
#include <string>
#include <string_view>

// Lines of the GSM module's answers about stored messages, for the exchange,
// the session log and the records alike: a header line names a stored
// message's address, and the line after it is the message's text.

namespace settings {

// The address of a header line: one that begins with "+CMGR:" or "+CMGL:"
// and whose address field (the second of a read's fields, the third of a
// listing's) is a text in double quotes, whatever fields follow; the address
// without its quotes. Nothing for any other line.
std::optional<std::string> StoredMessageAddress(std::string_view line);

// The settings message k (1 to 4) whose address "+k" a header line names; 0
// for any other line.
int SettingsMessageOfHeader(std::string_view line);

// The text of settings message k with "***" in place of each secret field's
// value, an empty one included, wherever the text's first line (up to its
// first CR or LF) reaches that field's position. Everything else is kept, so
// a log or a record tells nothing about the value.
std::string MaskSecretFields(int k, std::string_view text);
// True when the text's first line reaches the position of a secret field of message k.
bool ReachesSecretField(int k, std::string_view text);

}  // namespace settings
