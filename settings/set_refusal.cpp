#include "settings/set_refusal.h"

#include <algorithm>

#include "res/resource_ids.h"
#include "settings/message_format.h"

namespace {

bool SafeInMessage(char c) { return c >= 0x20 && c <= 0x7E && c != ','; }

}  // namespace

std::string RefuseSet(IConfigControls& fields) {
  if (fields.GetText(IDC_EDIT_REPORT_MODE).empty()) return "Load first";
  for (int k = 1; k <= kMessageCount; ++k) {
    for (const SettingsField& field : MessageFields(k)) {
      const std::string value = fields.GetText(field.controlId);
      if (!std::all_of(value.begin(), value.end(), SafeInMessage)) return std::string("Invalid character in ") + field.name;
    }
  }
  for (int k = 1; k <= kMessageCount; ++k) {
    char text[kMessageCapacity];
    if (ComposeMessage(fields, k, text, sizeof text) >= sizeof text) return "Message " + std::to_string(k) + " too long";
  }
  return {};
}
