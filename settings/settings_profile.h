#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_values.h"

namespace settings {

// A settings profile: the values of the 31 settings fields, kept in a file of
// the settings template's form (RCDATA 135): CR LF lines, the device section
// with its one key "DEVICE" (empty), then the sections "[MESSAGE 1]" to
// "[MESSAGE 4]" with their fields' keys, each line key=value with no space
// on either side, in the template's order and spelling.
struct SettingsProfile {
  SettingsValues values;  // every field of the four messages

  bool operator==(const SettingsProfile&) const = default;
};

// Reads a profile strictly: each section and each key of the template exactly
// once, in any order, nothing else besides empty lines, and every value one a
// Set takes. Lines may end in CR LF or LF. Nothing on the first problem, with
// *error "NAME:LINE: what is wrong"; the text of a line is never repeated, as
// it may hold the GPRS password. A missing section is reported at the last line.
std::optional<SettingsProfile> ParseProfile(std::string_view text, const std::string& name, std::string* error);
// The same for a file; NAME is its path.
std::optional<SettingsProfile> ReadProfile(const std::string& path, std::string* error);

// The profile as a file holds it, byte for byte in the template's form.
std::string ProfileText(const SettingsProfile& profile);
// Writes the profile with mode 0600, as it holds the GPRS password: a new file
// in the same folder, renamed over the path once complete, so a failed write
// leaves an older profile whole. False with *error when it could not.
bool WriteProfile(const std::string& path, const SettingsProfile& profile, std::string* error);

}  // namespace settings
