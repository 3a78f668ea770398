#pragma once
#include <string_view>

namespace res {

// RCDATA 135: the text of a settings file, in INI form with CR LF lines. A
// section for the device, then one per settings message listing its fields'
// keys in message order, with the values a new tracker starts from.
std::string_view SettingsFileTemplate();

}  // namespace res
