#include "settings/message_format.h"

#include <cstring>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "settings/choice_lists.h"

namespace {

constexpr std::size_t kWorkArea = 256;  // characters, with the zero that ends the last
constexpr std::size_t kMaxFields = 128;

// The row a code's first character names as a digit; -1 for anything else.
int DigitRow(const std::string& code) { return !code.empty() && code[0] >= '0' && code[0] <= '9' ? code[0] - '0' : -1; }

}  // namespace

std::string MessageText(IConfigControls& fields, int k) {
  std::string text;
  for (const SettingsField& field : MessageFields(k)) text += fields.GetText(field.controlId) + ",";
  return text + "\r";
}

std::size_t ComposeMessage(IConfigControls& fields, int k, char* buffer, std::size_t capacity) {
  const std::string text = MessageText(fields, k);
  std::memset(buffer, 0, capacity);
  if (text.size() < capacity) std::memcpy(buffer, text.data(), text.size());
  return text.size();
}

void ApplyMessage(IConfigControls& fields, int k, const char* text, std::size_t count) {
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
  if (comma) {
    const auto positions = MessageFields(k);
    for (std::size_t i = 0; i < positions.size() && i < found.size(); ++i) {
      if (!found[i].empty()) fields.SetText(positions[i].controlId, found[i]);
    }
  }
  SyncChoiceLists(fields);
}

void SyncChoiceLists(IConfigControls& fields) {
  const int method = DigitRow(fields.GetText(IDC_EDIT_REPORT_METHOD));
  fields.SelectRow(IDC_COMBO_REPORT_METHOD, method);
  fields.SelectRow(IDC_COMBO_SOS_REPORT_METHOD, method);
  fields.SelectRow(IDC_COMBO_TIME_ZONE, RowOfCode(*FindChoiceList(IDC_COMBO_TIME_ZONE), fields.GetText(IDC_EDIT_TIME_ZONE)));
  fields.SelectRow(IDC_COMBO_REPORT_FORMAT, DigitRow(fields.GetText(IDC_EDIT_REPORT_FORMAT)));
  fields.SelectRow(IDC_COMBO_ECHO, DigitRow(fields.GetText(IDC_EDIT_ECHO)));
  const int mode = RowOfCode(*FindChoiceList(IDC_COMBO_REPORT_MODE), fields.GetText(IDC_EDIT_REPORT_MODE));
  if (mode >= 0) {
    fields.SelectRow(IDC_COMBO_REPORT_MODE, mode);
    ApplyReportModeRules(fields, mode);
  }
}

void ApplyReportModeRules(IConfigControls& fields, int row) {
  // Per report-mode row: report interval, report count, SMS return number, the
  // motion group with its report-method list, the SOS report-method list.
  struct Rule {
    bool interval, times, smsReturn, motion, sosMethod;
  };
  static const Rule kRules[] = {
      {false, false, true, false, true},    // 0 SMS immediate
      {true, true, true, false, true},      // 1 SMS period
      {false, false, false, false, true},   // 2 stop
      {false, false, false, false, true},   // 8 GPRS immediate
      {true, false, false, false, true},    // 10 GPRS disconnect and period
      {false, false, false, true, false},   // 16 motion
      {false, false, true, false, true},    // 21 SMS/GPRS immediate
      {true, false, true, false, true},     // 22 SMS/GPRS period
      {true, false, false, false, true},    // 9 GPRS period
  };
  if (row < 0 || row >= static_cast<int>(std::size(kRules))) return;
  const Rule& r = kRules[row];
  fields.EnableControl(IDC_EDIT_REPORT_INTERVAL, r.interval);
  fields.EnableControl(IDC_EDIT_REPORT_TIMES, r.times);
  fields.EnableControl(IDC_EDIT_SMS_RETURN_NUMBER, r.smsReturn);
  for (int id : {IDC_EDIT_PARK_TIME, IDC_EDIT_PARK_INTERVAL, IDC_EDIT_PARK_RETURN_NUMBER, IDC_EDIT_SENSITIVITY,
                 IDC_COMBO_REPORT_METHOD}) {
    fields.EnableControl(id, r.motion);
  }
  fields.EnableControl(IDC_COMBO_SOS_REPORT_METHOD, r.sosMethod);
}

void ApplyLoadDefaults(IConfigControls& fields) {
  static const struct {
    int controlId;
    const char* text;
  } kDefaults[] = {
      {IDC_EDIT_USER_NAME, "User name"}, {IDC_EDIT_TIME_ZONE, "+8.00"},    {IDC_EDIT_MAX_FIX_TIME, "3"},
      {IDC_EDIT_ECHO, "0"},              {IDC_EDIT_REPORT_INTERVAL, "30"}, {IDC_EDIT_REPORT_FORMAT, "1"},
      {IDC_EDIT_REPORT_TIMES, "0"},      {IDC_EDIT_PARK_TIME, "30"},       {IDC_EDIT_PARK_INTERVAL, "30"},
      {IDC_EDIT_SENSITIVITY, "10"},      {IDC_EDIT_REPORT_METHOD, "0"},    {IDC_EDIT_SLEEP_TIME, "60"},
      {IDC_EDIT_SLEEP_INTERVAL, "30"},   {IDC_EDIT_SLEEP_RETURN_TIMES, "0"}, {IDC_EDIT_GPRS_PORT, "5000"},
      {IDC_EDIT_REPORT_MODE, "2"},
  };
  for (const auto& d : kDefaults) fields.SetText(d.controlId, d.text);
  SyncChoiceLists(fields);
}

void ApplyListSelection(IConfigControls& fields, int listId, int row) {
  const ChoiceList* list = FindChoiceList(listId);
  if (list == nullptr || row < 0 || row >= static_cast<int>(list->rows.size())) return;
  fields.SetText(list->fieldId, list->rows[row].code);
  switch (listId) {
    case IDC_COMBO_REPORT_MODE: ApplyReportModeRules(fields, row); break;
    case IDC_COMBO_REPORT_METHOD: fields.SelectRow(IDC_COMBO_SOS_REPORT_METHOD, row); break;
    case IDC_COMBO_SOS_REPORT_METHOD: fields.SelectRow(IDC_COMBO_REPORT_METHOD, row); break;
    default: break;
  }
}
