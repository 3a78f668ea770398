#include "settings/choice_lists.h"

#include <algorithm>

#include "res/resource_ids.h"

namespace settings {

namespace {

constexpr bool on = true, off = false;

// Each mode with what it enables: report interval, report count, SMS return
// number, the motion group with list 1066, the SOS report-method list 1067.
// Mode 9 came last, after mode 22.
const ChoiceRow kReportModes[] = {
    {"SMS Immediate: mode 0", "0", {off, off, on, off, on}},
    {"SMS Period: mode 1", "1", {on, on, on, off, on}},
    {"Stop: mode 2", "2", {off, off, off, off, on}},
    {"GPRS Immediate: mode 8", "8", {off, off, off, off, on}},
    {"GPRS disconnect and period: mode 10", "10", {on, off, off, off, on}},
    {"Motion: mode 16", "16", {off, off, off, on, off}},
    {"SMS/GPRS Immediate: mode 21", "21", {off, off, on, off, on}},
    {"SMS/GPRS period: mode 22", "22", {on, off, on, off, on}},
    {"GPRS Period Report: mode 9", "9", {on, off, off, off, on}},
};

const ChoiceRow kReportMethods[] = {
    {"Default", "0"},
    {"SMS", "1"},
    {"GPRS", "2"},
    {"SMS+GPRS", "3"},
};

// "-3.30" follows "-3", although that offset lies between "-4" and "-3".
const ChoiceRow kTimeZones[] = {
    {"-12", "-12.00"}, {"-11", "-11.00"}, {"-10", "-10.00"}, {"-9", "-9.00"},   {"-8", "-8.00"},
    {"-7", "-7.00"},   {"-6", "-6.00"},   {"-5", "-5.00"},   {"-4", "-4.00"},   {"-3", "-3.00"},
    {"-3.30", "-3.30"}, {"-2", "-2.00"},  {"-1", "-1.00"},   {"+0", "+0.00"},   {"+1", "+1.00"},
    {"+2", "+2.00"},   {"+3", "+3.00"},   {"+3.30", "+3.30"}, {"+4", "+4.00"},  {"+4.30", "+4.30"},
    {"+5", "+5.00"},   {"+5.30", "+5.30"}, {"+5.45", "+5.45"}, {"+6", "+6.00"}, {"+6.30", "+6.30"},
    {"+7", "+7.00"},   {"+8", "+8.00"},   {"+9", "+9.00"},   {"+9.30", "+9.30"}, {"+10", "+10.00"},
    {"+11", "+11.00"}, {"+12", "+12.00"}, {"+13", "+13.00"},
};

const ChoiceRow kReportFormats[] = {
    {"0-TEXT Format", "0"},
    {"1-NMEA Format", "1"},
};

const ChoiceRow kEchoes[] = {
    {"0-Enable", "0"},
    {"1-Disable", "1"},
};

// The sorted lists' rows, in the order they are added.
const char* const kReportFormatsAdded[] = {"1-NMEA Format", "0-TEXT Format"};
const char* const kEchoesAdded[] = {"1-Disable", "0-Enable"};

const ChoiceList kLists[] = {
    {res::IDC_COMBO_REPORT_MODE, res::IDC_EDIT_REPORT_MODE, kReportModes, {}, false, true, true},
    {res::IDC_COMBO_REPORT_METHOD, res::IDC_EDIT_REPORT_METHOD, kReportMethods, {}, true, true, false},
    {res::IDC_COMBO_SOS_REPORT_METHOD, res::IDC_EDIT_REPORT_METHOD, kReportMethods, {}, true, true, false},
    {res::IDC_COMBO_TIME_ZONE, res::IDC_EDIT_TIME_ZONE, kTimeZones, {}, false, true, false},
    {res::IDC_COMBO_REPORT_FORMAT, res::IDC_EDIT_REPORT_FORMAT, kReportFormats, kReportFormatsAdded, true, true, false},
    {res::IDC_COMBO_ECHO, res::IDC_EDIT_ECHO, kEchoes, kEchoesAdded, true, false, false},
};

}  // namespace

std::span<const ChoiceList> ChoiceLists() { return kLists; }

const ChoiceList* FindChoiceList(int listId) {
  auto it = std::find_if(std::begin(kLists), std::end(kLists), [&](const ChoiceList& l) { return l.listId == listId; });
  return it != std::end(kLists) ? &*it : nullptr;
}

int RowOfCode(const ChoiceList& list, const std::string& code) {
  for (std::size_t row = 0; row < list.rows.size(); ++row) {
    if (code == list.rows[row].code) return static_cast<int>(row);
  }
  return -1;
}

int RowOfValues(const ChoiceList& list, const SettingsValues& values) {
  const std::string& code = *FieldValue(values, list.fieldId);
  if (!list.digitCodes) return RowOfCode(list, code);
  const int row = !code.empty() && code[0] >= '0' && code[0] <= '9' ? code[0] - '0' : -1;
  return row < static_cast<int>(list.rows.size()) ? row : -1;
}

std::vector<ControlEnabling> ReportModeEnabling(int row) {
  if (row < 0 || row >= static_cast<int>(std::size(kReportModes))) return {};
  const ReportModeRule& r = kReportModes[row].rule;
  std::vector<ControlEnabling> enabling = {
      {res::IDC_EDIT_REPORT_INTERVAL, r.interval},
      {res::IDC_EDIT_REPORT_TIMES, r.times},
      {res::IDC_EDIT_SMS_RETURN_NUMBER, r.smsReturn},
  };
  for (int id : {res::IDC_EDIT_PARK_TIME, res::IDC_EDIT_PARK_INTERVAL, res::IDC_EDIT_PARK_RETURN_NUMBER, res::IDC_EDIT_SENSITIVITY,
                 res::IDC_COMBO_REPORT_METHOD}) {
    enabling.push_back({id, r.motion});
  }
  enabling.push_back({res::IDC_COMBO_SOS_REPORT_METHOD, r.sosMethod});
  return enabling;
}

}  // namespace settings
