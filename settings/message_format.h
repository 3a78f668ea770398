#pragma once
#include <cstddef>
#include <span>
#include <string>

#include "settings/settings_values.h"

// The four settings messages: message k is the values of its fields in
// position order, each followed by a comma, then a carriage return. Nothing is
// quoted or escaped.

namespace settings {

// A composed message fits in this many bytes with its terminating zero.
constexpr std::size_t kMessageCapacity = 128;

// The text of message k as the values compose it, whatever its length.
std::string MessageText(const SettingsValues& values, int k);

// Zero-fills the buffer, composes message k from the values and copies the
// text into the buffer when it is shorter than the capacity (otherwise the
// buffer stays all zeros). Returns the text's length.
std::size_t ComposeMessage(const SettingsValues& values, int k, char* buffer, std::size_t capacity);

// Writes the fields of message k found in the text (count characters at most)
// into the values. The text ends at its first CR or LF, which is never copied
// into a field; only the first 255 characters and 128 fields are looked at,
// and a last field cut off there is not applied. A text without a comma, an
// empty field and a missing one leave their values as they were.
void ApplyMessage(SettingsValues& values, int k, const char* text, std::size_t count);

// Empties the fields of message k.
void ClearMessageFields(SettingsValues& values, int k);

// The Load defaults, in the order they are written: sixteen fields get a value.
struct LoadDefault {
  int controlId;
  const char* text;
};
std::span<const LoadDefault> LoadDefaults();
void ApplyLoadDefaults(SettingsValues& values);
// What Load starts from: every field empty, then the Load defaults.
SettingsValues LoadStartValues();

}  // namespace settings
