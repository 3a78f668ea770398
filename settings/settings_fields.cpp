#include "settings/settings_fields.h"

#include "res/resource_ids.h"

namespace {

const SettingsField kMessage1[] = {
    {"Check return number", IDC_EDIT_CHECK_RETURN_NUMBER},
    {"Maximum GPS fixing time", IDC_EDIT_MAX_FIX_TIME},
    {"Park time", IDC_EDIT_PARK_TIME},
    {"Park interval time", IDC_EDIT_PARK_INTERVAL},
    {"Park return times", IDC_EDIT_PARK_RETURN_TIMES},
    {"Sleep time", IDC_EDIT_SLEEP_TIME},
    {"Sleep interval time", IDC_EDIT_SLEEP_INTERVAL},
    {"Sleep retrun times", IDC_EDIT_SLEEP_RETURN_TIMES},
    {"User name", IDC_EDIT_USER_NAME},
    {"Set time zone", IDC_EDIT_TIME_ZONE},
    {"Report mode", IDC_EDIT_REPORT_MODE},
    {"Report interval time", IDC_EDIT_REPORT_INTERVAL},
    {"SMS report format", IDC_EDIT_REPORT_FORMAT},
    {"SMS report times", IDC_EDIT_REPORT_TIMES},
    {"Sensitivity", IDC_EDIT_SENSITIVITY},
    {"Report Method", IDC_EDIT_REPORT_METHOD},
    {"Echo", IDC_EDIT_ECHO},
};

const SettingsField kMessage2[] = {
    {"SOS number1", IDC_EDIT_SOS_NUMBER1},
    {"SOS number2", IDC_EDIT_SOS_NUMBER2},
    {"SOS number3", IDC_EDIT_SOS_NUMBER3},
    {"Default return number", IDC_EDIT_DEFAULT_RETURN_NUMBER},
    {"SMS return number", IDC_EDIT_SMS_RETURN_NUMBER},
    {"Park return number", IDC_EDIT_PARK_RETURN_NUMBER},
    {"Sleep return number", IDC_EDIT_SLEEP_RETURN_NUMBER},
};

const SettingsField kMessage3[] = {
    {"GPRS port", IDC_EDIT_GPRS_PORT},
    {"GPRS apn", IDC_EDIT_GPRS_APN},
    {"GPRS username", IDC_EDIT_GPRS_USERNAME},
    {"GPRS user password", IDC_EDIT_GPRS_PASSWORD},
    {"GPRS dns1", IDC_EDIT_GPRS_DNS1},
    {"GPRS dns2", IDC_EDIT_GPRS_DNS2},
};

const SettingsField kMessage4[] = {
    {"GPRS server address", IDC_EDIT_SERVER_ADDRESS},
};

const std::span<const SettingsField> kMessages[kMessageCount] = {kMessage1, kMessage2, kMessage3, kMessage4};

const int kGroup1[] = {
    IDC_EDIT_USER_NAME,        IDC_EDIT_TIME_ZONE,          IDC_COMBO_TIME_ZONE,     IDC_EDIT_REPORT_TIMES,
    IDC_EDIT_REPORT_FORMAT,    IDC_COMBO_REPORT_FORMAT,     IDC_EDIT_SLEEP_TIME,     IDC_EDIT_SLEEP_RETURN_TIMES,
    IDC_EDIT_SLEEP_INTERVAL,   IDC_EDIT_SENSITIVITY,        IDC_EDIT_REPORT_METHOD,  IDC_COMBO_REPORT_METHOD,
    IDC_COMBO_SOS_REPORT_METHOD, IDC_EDIT_ECHO,             IDC_EDIT_REPORT_MODE,    IDC_COMBO_REPORT_MODE,
    IDC_EDIT_REPORT_INTERVAL,  IDC_EDIT_PARK_TIME,          IDC_EDIT_PARK_RETURN_TIMES, IDC_EDIT_PARK_INTERVAL,
    IDC_EDIT_MAX_FIX_TIME,     IDC_EDIT_CHECK_RETURN_NUMBER,
};
const int kGroup2[] = {
    IDC_EDIT_SOS_NUMBER3,        IDC_EDIT_SOS_NUMBER2,        IDC_EDIT_SOS_NUMBER1,           IDC_EDIT_SMS_RETURN_NUMBER,
    IDC_EDIT_SLEEP_RETURN_NUMBER, IDC_EDIT_PARK_RETURN_NUMBER, IDC_EDIT_DEFAULT_RETURN_NUMBER,
};
const int kGroup3[] = {
    IDC_EDIT_GPRS_PASSWORD, IDC_EDIT_GPRS_USERNAME, IDC_EDIT_GPRS_PORT,
    IDC_EDIT_GPRS_DNS2,     IDC_EDIT_GPRS_DNS1,     IDC_EDIT_GPRS_APN,
};
const int kGroup4[] = {IDC_EDIT_SERVER_ADDRESS};

// Load empties the fields, and the edit part of the report-mode list, whose
// typed text would otherwise stay.
const int kCleared1[] = {
    IDC_EDIT_CHECK_RETURN_NUMBER, IDC_EDIT_MAX_FIX_TIME,    IDC_EDIT_PARK_TIME,       IDC_EDIT_PARK_INTERVAL,
    IDC_EDIT_PARK_RETURN_TIMES,   IDC_EDIT_SLEEP_TIME,      IDC_EDIT_SLEEP_INTERVAL,  IDC_EDIT_SLEEP_RETURN_TIMES,
    IDC_EDIT_USER_NAME,           IDC_EDIT_TIME_ZONE,       IDC_EDIT_REPORT_MODE,     IDC_COMBO_REPORT_MODE,
    IDC_EDIT_REPORT_INTERVAL,     IDC_EDIT_REPORT_FORMAT,   IDC_EDIT_REPORT_TIMES,    IDC_EDIT_SENSITIVITY,
    IDC_EDIT_REPORT_METHOD,       IDC_EDIT_ECHO,
};
const int kCleared2[] = {
    IDC_EDIT_SOS_NUMBER1,       IDC_EDIT_SOS_NUMBER2,        IDC_EDIT_SOS_NUMBER3,        IDC_EDIT_DEFAULT_RETURN_NUMBER,
    IDC_EDIT_SMS_RETURN_NUMBER, IDC_EDIT_PARK_RETURN_NUMBER, IDC_EDIT_SLEEP_RETURN_NUMBER,
};
const int kCleared3[] = {
    IDC_EDIT_GPRS_PORT, IDC_EDIT_GPRS_APN, IDC_EDIT_GPRS_USERNAME, IDC_EDIT_GPRS_PASSWORD, IDC_EDIT_GPRS_DNS1,
    IDC_EDIT_GPRS_DNS2,
};

const std::span<const int> kGroups[kMessageCount] = {kGroup1, kGroup2, kGroup3, kGroup4};
const std::span<const int> kCleared[kMessageCount] = {kCleared1, kCleared2, kCleared3, kGroup4};

}  // namespace

std::span<const SettingsField> MessageFields(int k) { return kMessages[k - 1]; }

std::span<const int> GroupControls(int k) { return kGroups[k - 1]; }

std::span<const int> GroupClearedControls(int k) { return kCleared[k - 1]; }
