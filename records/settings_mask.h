#pragma once
#include <array>
#include <string>
#include <string_view>

namespace records {

// Where the GPRS password stands in the tracker's settings: field 4 of message 3.
inline constexpr int kPasswordMessage = 3;
inline constexpr int kPasswordField = 4;
inline constexpr char kMaskedValue[] = "***";

// The message with its field at `position` (from 1; fields end at a comma, a
// CR or an LF) replaced by "***", whatever it held, empty included, so a
// record tells nothing about the value. A message without that field is
// returned as it is.
std::string MaskField(std::string_view message, int position);

// The four settings messages (message 1 first) as a record keeps them.
std::array<std::string, 4> MaskSettingsMessages(std::array<std::string, 4> messages);

}  // namespace records
