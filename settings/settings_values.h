#pragma once
#include <span>
#include <string>

namespace settings {

// The tracker's settings as values: 31 text fields, carried to and from the
// tracker as four comma-separated messages. Values are single-byte text, kept
// exactly as typed or received; nothing converts, trims or checks them here.
struct SettingsValues {
  // Message 1
  std::string checkReturnNumber;
  std::string maximumGpsFixingTime;
  std::string parkTime;
  std::string parkIntervalTime;
  std::string parkReturnTimes;
  std::string sleepTime;
  std::string sleepIntervalTime;
  std::string sleepReturnTimes;
  std::string userName;
  std::string timeZone;
  std::string reportMode;
  std::string reportIntervalTime;
  std::string smsReportFormat;
  std::string smsReportTimes;
  std::string sensitivity;
  std::string reportMethod;
  std::string echo;
  // Message 2
  std::string sosNumber1;
  std::string sosNumber2;
  std::string sosNumber3;
  std::string defaultReturnNumber;
  std::string smsReturnNumber;
  std::string parkReturnNumber;
  std::string sleepReturnNumber;
  // Message 3
  std::string gprsPort;
  std::string gprsApn;
  std::string gprsUsername;
  std::string gprsUserPassword;
  std::string gprsDns1;
  std::string gprsDns2;
  // Message 4
  std::string gprsServerAddress;

  bool operator==(const SettingsValues&) const = default;
};

constexpr int kMessageCount = 4;

// One field: its key in the settings file, the message that carries it, the
// configuration dialog's edit that shows it, where its value is kept, and
// whether it is a secret that no log or record may show.
struct SettingsField {
  const char* name;
  int message;
  int controlId;
  std::string SettingsValues::* value;
  bool secret;
};

// Every field, message 1 first, each message's fields in position order.
std::span<const SettingsField> AllSettingsFields();
// The fields of message k (1 to 4), in position order.
std::span<const SettingsField> MessageFields(int k);
// The field that the control shows; null for any other control.
const SettingsField* FieldOfControl(int controlId);

// The value of the field that the control shows; null for any other control.
std::string* FieldValue(SettingsValues& values, int controlId);
const std::string* FieldValue(const SettingsValues& values, int controlId);

}  // namespace settings
