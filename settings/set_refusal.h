#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_values.h"

namespace settings {

// Why a Set must not start, before anything is sent:
// - "Load first": the report mode was never picked, so the fields were never
//   loaded and a Set would write bare commas over the tracker's settings;
// - "Invalid character in <field>": a comma would shift every later field when
//   the message is read back, and a character outside printable ASCII would end
//   or break the module's text entry or come back changed;
// - "Message <k> too long": its text does not fit in 127 characters.
struct SetRefusal {
  enum class Kind { NotLoaded, InvalidCharacter, TooLong };
  Kind kind;
  std::string text;   // as the State field shows it
  int controlId = 0;  // the field it is about; 0 for a message too long
  int message = 0;    // the message too long
};
std::optional<SetRefusal> FindSetRefusal(const SettingsValues& values);

// The refusal's text, empty when a Set may start.
std::string RefuseSet(const SettingsValues& values);

// A value a message can carry: printable ASCII without a comma.
bool IsSafeMessageValue(std::string_view value);

}  // namespace settings
