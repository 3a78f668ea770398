#include "settings/set_refusal.h"

#include <algorithm>

#include "res/resource_ids.h"
#include "settings/message_format.h"

namespace settings {

bool IsSafeMessageValue(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E && c != ','; });
}

std::optional<SetRefusal> FindSetRefusal(const SettingsValues& values) {
  if (values.reportMode.empty()) {
    return SetRefusal{SetRefusal::Kind::NotLoaded, "Load first", res::IDC_EDIT_REPORT_MODE, 0};
  }
  for (const SettingsField& field : AllSettingsFields()) {
    if (!IsSafeMessageValue(values.*field.value)) {
      return SetRefusal{SetRefusal::Kind::InvalidCharacter, std::string("Invalid character in ") + field.name,
                        field.controlId, 0};
    }
  }
  for (int k = 1; k <= kMessageCount; ++k) {
    if (MessageText(values, k).size() >= kMessageCapacity) {
      return SetRefusal{SetRefusal::Kind::TooLong, "Message " + std::to_string(k) + " too long", 0, k};
    }
  }
  return std::nullopt;
}

std::string RefuseSet(const SettingsValues& values) {
  const std::optional<SetRefusal> refusal = FindSetRefusal(values);
  return refusal ? refusal->text : std::string();
}

}  // namespace settings
