#include "settings/settings_values.h"

#include <algorithm>

#include "res/resource_ids.h"

namespace settings {

namespace {

using V = SettingsValues;

// The one table of the fields. The GPRS password is the only secret.
const SettingsField kFields[] = {
    {"Check return number", 1, res::IDC_EDIT_CHECK_RETURN_NUMBER, &V::checkReturnNumber, false},
    {"Maximum GPS fixing time", 1, res::IDC_EDIT_MAX_FIX_TIME, &V::maximumGpsFixingTime, false},
    {"Park time", 1, res::IDC_EDIT_PARK_TIME, &V::parkTime, false},
    {"Park interval time", 1, res::IDC_EDIT_PARK_INTERVAL, &V::parkIntervalTime, false},
    {"Park return times", 1, res::IDC_EDIT_PARK_RETURN_TIMES, &V::parkReturnTimes, false},
    {"Sleep time", 1, res::IDC_EDIT_SLEEP_TIME, &V::sleepTime, false},
    {"Sleep interval time", 1, res::IDC_EDIT_SLEEP_INTERVAL, &V::sleepIntervalTime, false},
    {"Sleep retrun times", 1, res::IDC_EDIT_SLEEP_RETURN_TIMES, &V::sleepReturnTimes, false},
    {"User name", 1, res::IDC_EDIT_USER_NAME, &V::userName, false},
    {"Set time zone", 1, res::IDC_EDIT_TIME_ZONE, &V::timeZone, false},
    {"Report mode", 1, res::IDC_EDIT_REPORT_MODE, &V::reportMode, false},
    {"Report interval time", 1, res::IDC_EDIT_REPORT_INTERVAL, &V::reportIntervalTime, false},
    {"SMS report format", 1, res::IDC_EDIT_REPORT_FORMAT, &V::smsReportFormat, false},
    {"SMS report times", 1, res::IDC_EDIT_REPORT_TIMES, &V::smsReportTimes, false},
    {"Sensitivity", 1, res::IDC_EDIT_SENSITIVITY, &V::sensitivity, false},
    {"Report Method", 1, res::IDC_EDIT_REPORT_METHOD, &V::reportMethod, false},
    {"Echo", 1, res::IDC_EDIT_ECHO, &V::echo, false},

    {"SOS number1", 2, res::IDC_EDIT_SOS_NUMBER1, &V::sosNumber1, false},
    {"SOS number2", 2, res::IDC_EDIT_SOS_NUMBER2, &V::sosNumber2, false},
    {"SOS number3", 2, res::IDC_EDIT_SOS_NUMBER3, &V::sosNumber3, false},
    {"Default return number", 2, res::IDC_EDIT_DEFAULT_RETURN_NUMBER, &V::defaultReturnNumber, false},
    {"SMS return number", 2, res::IDC_EDIT_SMS_RETURN_NUMBER, &V::smsReturnNumber, false},
    {"Park return number", 2, res::IDC_EDIT_PARK_RETURN_NUMBER, &V::parkReturnNumber, false},
    {"Sleep return number", 2, res::IDC_EDIT_SLEEP_RETURN_NUMBER, &V::sleepReturnNumber, false},

    {"GPRS port", 3, res::IDC_EDIT_GPRS_PORT, &V::gprsPort, false},
    {"GPRS apn", 3, res::IDC_EDIT_GPRS_APN, &V::gprsApn, false},
    {"GPRS username", 3, res::IDC_EDIT_GPRS_USERNAME, &V::gprsUsername, false},
    {"GPRS user password", 3, res::IDC_EDIT_GPRS_PASSWORD, &V::gprsUserPassword, true},
    {"GPRS dns1", 3, res::IDC_EDIT_GPRS_DNS1, &V::gprsDns1, false},
    {"GPRS dns2", 3, res::IDC_EDIT_GPRS_DNS2, &V::gprsDns2, false},

    {"GPRS server address", 4, res::IDC_EDIT_SERVER_ADDRESS, &V::gprsServerAddress, false},
};

}  // namespace

std::span<const SettingsField> AllSettingsFields() { return kFields; }

std::span<const SettingsField> MessageFields(int k) {
  const auto first = std::find_if(std::begin(kFields), std::end(kFields), [k](const auto& f) { return f.message == k; });
  const auto last = std::find_if(first, std::end(kFields), [k](const auto& f) { return f.message != k; });
  return {first, last};
}

const SettingsField* FieldOfControl(int controlId) {
  const auto it =
      std::find_if(std::begin(kFields), std::end(kFields), [&](const auto& f) { return f.controlId == controlId; });
  return it != std::end(kFields) ? &*it : nullptr;
}

std::string* FieldValue(SettingsValues& values, int controlId) {
  const SettingsField* field = FieldOfControl(controlId);
  return field != nullptr ? &(values.*field->value) : nullptr;
}

const std::string* FieldValue(const SettingsValues& values, int controlId) {
  const SettingsField* field = FieldOfControl(controlId);
  return field != nullptr ? &(values.*field->value) : nullptr;
}

}  // namespace settings
