#include "settings/message_format.h"

#include <cstring>
#include <vector>

#include "res/resource_ids.h"

namespace settings {

namespace {

constexpr std::size_t kWorkArea = 256;  // characters, with the zero that ends the last
constexpr std::size_t kMaxFields = 128;

const LoadDefault kLoadDefaults[] = {
    {res::IDC_EDIT_USER_NAME, "User name"}, {res::IDC_EDIT_TIME_ZONE, "+8.00"},      {res::IDC_EDIT_MAX_FIX_TIME, "3"},
    {res::IDC_EDIT_ECHO, "0"},              {res::IDC_EDIT_REPORT_INTERVAL, "30"},   {res::IDC_EDIT_REPORT_FORMAT, "1"},
    {res::IDC_EDIT_REPORT_TIMES, "0"},      {res::IDC_EDIT_PARK_TIME, "30"},         {res::IDC_EDIT_PARK_INTERVAL, "30"},
    {res::IDC_EDIT_SENSITIVITY, "10"},      {res::IDC_EDIT_REPORT_METHOD, "0"},      {res::IDC_EDIT_SLEEP_TIME, "60"},
    {res::IDC_EDIT_SLEEP_INTERVAL, "30"},   {res::IDC_EDIT_SLEEP_RETURN_TIMES, "0"}, {res::IDC_EDIT_GPRS_PORT, "5000"},
    {res::IDC_EDIT_REPORT_MODE, "2"},
};

}  // namespace

std::string MessageText(const SettingsValues& values, int k) {
  std::string text;
  for (const SettingsField& field : MessageFields(k)) text += values.*field.value + ",";
  return text + "\r";
}

std::size_t ComposeMessage(const SettingsValues& values, int k, char* buffer, std::size_t capacity) {
  const std::string text = MessageText(values, k);
  std::memset(buffer, 0, capacity);
  if (text.size() < capacity) std::memcpy(buffer, text.data(), text.size());
  return text.size();
}

void ApplyMessage(SettingsValues& values, int k, const char* text, std::size_t count) {
  // The fields as the work area records them: every character up to a line
  // end is copied, a comma ending one field and starting the next.
  std::vector<std::string> found(1);
  bool comma = false;
  bool cutOff = false;
  for (std::size_t i = 0; i < count && text[i] != '\r' && text[i] != '\n'; ++i) {
    if (i == kWorkArea - 1) {
      cutOff = true;
      break;
    }
    if (text[i] != ',') {
      found.back() += text[i];
      continue;
    }
    comma = true;
    if (found.size() == kMaxFields) break;
    found.emplace_back();
  }
  if (cutOff) found.pop_back();
  if (!comma) return;
  const auto positions = MessageFields(k);
  for (std::size_t i = 0; i < positions.size() && i < found.size(); ++i) {
    if (!found[i].empty()) values.*positions[i].value = found[i];
  }
}

void ClearMessageFields(SettingsValues& values, int k) {
  for (const SettingsField& field : MessageFields(k)) (values.*field.value).clear();
}

std::span<const LoadDefault> LoadDefaults() { return kLoadDefaults; }

void ApplyLoadDefaults(SettingsValues& values) {
  for (const LoadDefault& d : kLoadDefaults) *FieldValue(values, d.controlId) = d.text;
}

SettingsValues LoadStartValues() {
  SettingsValues values;
  ApplyLoadDefaults(values);
  return values;
}

}  // namespace settings
