#pragma once
#include <array>
#include <string>

namespace records {

// The four settings messages (message 1 first) as a record keeps them: each
// secret field's value (the GPRS password) is "***", as the session log shows
// it, so a record tells nothing about the value.
std::array<std::string, 4> MaskSettingsMessages(std::array<std::string, 4> messages);

}  // namespace records
