#include "settings/message_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "settings/settings_view.h"
#include "tests/settings/fake_config.h"

namespace {

std::string Compose(const settings::SettingsValues& fields, int k, std::size_t* length = nullptr) {
  char buffer[settings::kMessageCapacity];
  std::memset(buffer, 'x', sizeof buffer);
  const std::size_t n = settings::ComposeMessage(fields, k, buffer, sizeof buffer);
  if (length != nullptr) *length = n;
  EXPECT_EQ(buffer[settings::kMessageCapacity - 1], '\0') << "the buffer is zero-filled";
  return buffer;
}

void Apply(settings::SettingsValues& fields, int k, const std::string& text) { ApplyMessage(fields, k, text.data(), text.size()); }

TEST(MessageFormat, ComposeWritesEveryFieldWithItsCommaAndEndsInCR) {
  const settings::SettingsValues empty;
  EXPECT_EQ(Compose(empty, 1), std::string(17, ',') + "\r") << "all fields empty";
  EXPECT_EQ(Compose(empty, 2), std::string(7, ',') + "\r");
  EXPECT_EQ(Compose(empty, 3), std::string(6, ',') + "\r");
  EXPECT_EQ(Compose(empty, 4), ",\r");

  const settings::SettingsValues defaults = settings::LoadStartValues();
  EXPECT_EQ(Compose(defaults, 1), ",3,30,30,,60,30,0,User name,+8.00,2,30,1,0,10,0,0,\r") << "the Load defaults";
  EXPECT_EQ(Compose(defaults, 2), ",,,,,,,\r");
  EXPECT_EQ(Compose(defaults, 3), "5000,,,,,,\r");
  EXPECT_EQ(Compose(defaults, 4), ",\r");

  const settings::SettingsValues fields = ValuesWith({{res::IDC_EDIT_GPRS_PORT, "5000"},
                                            {res::IDC_EDIT_GPRS_APN, "internet"},
                                            {res::IDC_EDIT_GPRS_PASSWORD, "se\"cret"},
                                            {res::IDC_EDIT_GPRS_DNS2, "8.8.8.8"}});
  EXPECT_EQ(Compose(fields, 3), "5000,internet,,se\"cret,,8.8.8.8,\r") << "values as typed, in position order";
}

TEST(MessageFormat, ComposeFillsTheBufferOnlyWhenTheTextFits) {
  struct Case {
    const char* legend;
    std::size_t nameLength;
    std::size_t length;
    bool copied;
  } cases[] = {
      {"127 characters: copied whole", 127 - 18, 127, true},
      {"128 characters: the buffer stays all zeros", 128 - 18, 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    const settings::SettingsValues fields = ValuesWith({{res::IDC_EDIT_USER_NAME, std::string(c.nameLength, 'n')}});
    std::size_t length = 0;
    const std::string text = Compose(fields, 1, &length);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(text.size(), c.copied ? c.length : 0u);
  }
}

// Fields that each case starts with, and what they hold after the apply.
struct ApplyCase {
  const char* legend;
  int k;
  std::string text;
  std::map<int, std::string> before;
  std::map<int, std::string> after;
};

TEST(MessageFormat, ApplyWritesTheFieldsOfTheText) {
  const std::string kPhones = "1,2,3,4,5,6,7,\r\n";
  const ApplyCase cases[] = {
      {"seven telephone numbers in position order", 2, kPhones, {},
       {{res::IDC_EDIT_SOS_NUMBER1, "1"}, {res::IDC_EDIT_SOS_NUMBER3, "3"}, {res::IDC_EDIT_DEFAULT_RETURN_NUMBER, "4"},
        {res::IDC_EDIT_SMS_RETURN_NUMBER, "5"}, {res::IDC_EDIT_PARK_RETURN_NUMBER, "6"}, {res::IDC_EDIT_SLEEP_RETURN_NUMBER, "7"}}},
      {"seven empty fields leave the numbers as they were", 2, ",,,,,,,\r\n",
       {{res::IDC_EDIT_SOS_NUMBER1, "555"}}, {{res::IDC_EDIT_SOS_NUMBER1, "555"}}},
      {"a missing field leaves its control", 2, "9,\r\n", {{res::IDC_EDIT_SOS_NUMBER2, "555"}},
       {{res::IDC_EDIT_SOS_NUMBER1, "9"}, {res::IDC_EDIT_SOS_NUMBER2, "555"}}},
      {"the last field without its comma ends at the CR, which it never takes", 2, "5551234,5556789\r",
       {}, {{res::IDC_EDIT_SOS_NUMBER1, "5551234"}, {res::IDC_EDIT_SOS_NUMBER2, "5556789"}}},
      {"... or at a lone LF", 2, "5551234,5556789\nOK", {}, {{res::IDC_EDIT_SOS_NUMBER2, "5556789"}}},
      {"a text without a comma changes no field", 4, "10.0.0.1\r\n", {{res::IDC_EDIT_SERVER_ADDRESS, "old"}},
       {{res::IDC_EDIT_SERVER_ADDRESS, "old"}}},
      {"a value with a comma splits and moves the later fields on", 3, "5000,inter,net,,pw,,,\r\n", {},
       {{res::IDC_EDIT_GPRS_PORT, "5000"}, {res::IDC_EDIT_GPRS_APN, "inter"}, {res::IDC_EDIT_GPRS_USERNAME, "net"},
        {res::IDC_EDIT_GPRS_DNS1, "pw"}}},
      {"the text after the line end is not read", 2, "1,\r\n2,3,\r\n", {}, {{res::IDC_EDIT_SOS_NUMBER1, "1"}, {res::IDC_EDIT_SOS_NUMBER2, ""}}},
      {"a last field ended by the text's count is applied", 2, "1,2", {}, {{res::IDC_EDIT_SOS_NUMBER2, "2"}}},
      {"a field cut off by the 255-character work area is not applied", 2, "1," + std::string(300, '2') + ",3,\r\n",
       {{res::IDC_EDIT_SOS_NUMBER2, "old"}}, {{res::IDC_EDIT_SOS_NUMBER1, "1"}, {res::IDC_EDIT_SOS_NUMBER2, "old"}, {res::IDC_EDIT_SOS_NUMBER3, ""}}},
      {"a field that ends exactly at the work area's end is applied", 2, "1," + std::string(252, '2') + ",\r\n", {},
       {{res::IDC_EDIT_SOS_NUMBER2, std::string(252, '2')}}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.legend);
    settings::SettingsValues fields = ValuesWith(c.before);
    Apply(fields, c.k, c.text);
    for (const auto& [id, text] : c.after) EXPECT_EQ(*settings::FieldValue(fields, id), text) << id;
  }
}

TEST(MessageFormat, ShownValuesSyncTheListsFromTheCodeFields) {
  // Message 1 with the given time zone (field 10), report mode (11), format (13), method (16) and echo (17).
  auto message1 = [](const char* zone, const char* mode, const char* format, const char* method, const char* echo) {
    return std::string(",,,,,,,,,") + zone + "," + mode + ",," + format + ",,," + method + "," + echo + ",\r\n";
  };
  struct Case {
    const char* legend;
    std::string text;
    int zoneRow, modeRow, formatRow, methodRow, echoRow;
  } cases[] = {
      {"\"+8.00\" is the time zone row 26 (\"+8\")", message1("+8.00", "2", "1", "0", "0"), 26, 2, 1, 0, 0},
      {"\"+8\" is no time zone row", message1("+8", "2", "1", "0", "0"), -1, 2, 1, 0, 0},
      {"report mode \"9\" is the last row; report method \"3\" is SMS+GPRS", message1("-3.30", "9", "0", "3", "1"),
       10, 8, 0, 3, 1},
      {"report method \"7\" and format \"x\" name no row", message1("+0.00", "10", "x", "7", "1"), 13, 4, -1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    settings::SettingsValues values;
    Apply(values, 1, c.text);
    FakeControls fields;
    settings::ShowValues(fields, values);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_TIME_ZONE), c.zoneRow);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_MODE), c.modeRow);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_FORMAT), c.formatRow);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_METHOD), c.methodRow);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_SOS_REPORT_METHOD), c.methodRow);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_ECHO), c.echoRow);
  }
  settings::SettingsValues kept;
  Apply(kept, 1, message1("+8", "2", "1", "0", "0"));
  EXPECT_EQ(kept.timeZone, "+8") << "the field keeps an unknown zone";
}

TEST(MessageFormat, AnUnknownReportModeChangesNeitherTheListNorAnyEnabling) {
  for (const char* mode : {"09", ""}) {
    SCOPED_TRACE(mode);
    FakeControls fields;
    fields.rows[res::IDC_COMBO_REPORT_MODE] = 5;
    settings::SettingsValues values;
    values.reportMode = mode;
    settings::SyncChoiceLists(fields, values);
    EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_MODE), 5);
    EXPECT_EQ(fields.Enabled(res::IDC_EDIT_REPORT_INTERVAL), "-");
  }
}

TEST(MessageFormat, ReportModeRulesEnableTheFieldsEachModeUses) {
  // Report interval 1049, report count 1056, SMS return number 1040, the motion
  // group (1044, 1045, 1041, 1051 and list 1066), the SOS report-method list 1067.
  struct Case {
    int row;
    const char* legend;
    const char* interval;
    const char* times;
    const char* smsReturn;
    const char* motion;
    const char* sosMethod;
  } cases[] = {
      {0, "mode 0, SMS immediate", "off", "off", "on", "off", "on"},
      {1, "mode 1, SMS period", "on", "on", "on", "off", "on"},
      {2, "mode 2, stop", "off", "off", "off", "off", "on"},
      {3, "mode 8, GPRS immediate", "off", "off", "off", "off", "on"},
      {4, "mode 10, GPRS disconnect and period", "on", "off", "off", "off", "on"},
      {5, "mode 16, motion: its group and list 1066 on, list 1067 off", "off", "off", "off", "on", "off"},
      {6, "mode 21, SMS/GPRS immediate", "off", "off", "on", "off", "on"},
      {7, "mode 22, SMS/GPRS period", "on", "off", "on", "off", "on"},
      {8, "mode 9, GPRS period", "on", "off", "off", "off", "on"},
      {9, "outside the list: nothing changes", "-", "-", "-", "-", "-"},
      {-1, "outside the list: nothing changes", "-", "-", "-", "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    FakeControls fields;
    settings::ApplyReportModeRules(fields, c.row);
    EXPECT_EQ(fields.Enabled(res::IDC_EDIT_REPORT_INTERVAL), c.interval);
    EXPECT_EQ(fields.Enabled(res::IDC_EDIT_REPORT_TIMES), c.times);
    EXPECT_EQ(fields.Enabled(res::IDC_EDIT_SMS_RETURN_NUMBER), c.smsReturn);
    for (int id : {res::IDC_EDIT_PARK_TIME, res::IDC_EDIT_PARK_INTERVAL, res::IDC_EDIT_PARK_RETURN_NUMBER, res::IDC_EDIT_SENSITIVITY,
                   res::IDC_COMBO_REPORT_METHOD}) {
      EXPECT_EQ(fields.Enabled(id), c.motion) << id;
    }
    EXPECT_EQ(fields.Enabled(res::IDC_COMBO_SOS_REPORT_METHOD), c.sosMethod);
    EXPECT_EQ(fields.enabled.size(), c.interval[0] == '-' ? 0u : 9u) << "no other control";
  }
}

TEST(MessageFormat, LoadDefaultsWriteSixteenFieldsInOrderThenSelectTheirRows) {
  std::vector<int> order;
  for (const settings::LoadDefault& d : settings::LoadDefaults()) order.push_back(d.controlId);
  EXPECT_EQ(order, (std::vector<int>{1053, 1054, 1043, 1063, 1049, 1052, 1056, 1044, 1045, 1051, 1064, 1047, 1055,
                                     1048, 1029, 1050}));
  settings::SettingsValues values = ValuesWith({{res::IDC_EDIT_USER_NAME, "edited"}, {res::IDC_EDIT_GPRS_APN, "kept"}});
  settings::ApplyLoadDefaults(values);
  EXPECT_EQ(values.userName, "User name") << "an edited field is set back";
  EXPECT_EQ(values.parkTime, "30");
  EXPECT_EQ(values.gprsApn, "kept") << "no other field is written";
  FakeControls fields;
  settings::ShowValues(fields, values);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_TIME_ZONE), 26) << "+8";
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_MODE), 2) << "Stop: mode 2";
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_FORMAT), 1) << "1-NMEA Format";
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_METHOD), 0);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_SOS_REPORT_METHOD), 0);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_ECHO), 0) << "0-Enable";
  EXPECT_EQ(fields.Enabled(res::IDC_EDIT_REPORT_INTERVAL), "off") << "the rules of mode 2";
  EXPECT_EQ(fields.Enabled(res::IDC_COMBO_SOS_REPORT_METHOD), "on");
}

TEST(MessageFormat, PickingARowWritesItsCode) {
  struct Case {
    const char* legend;
    int listId;
    int row;
    int fieldId;
    const char* code;
  } cases[] = {
      {"report mode row 5 writes \"16\"", res::IDC_COMBO_REPORT_MODE, 5, res::IDC_EDIT_REPORT_MODE, "16"},
      {"report mode row 8 writes \"9\"", res::IDC_COMBO_REPORT_MODE, 8, res::IDC_EDIT_REPORT_MODE, "9"},
      {"time zone row 10 writes \"-3.30\"", res::IDC_COMBO_TIME_ZONE, 10, res::IDC_EDIT_TIME_ZONE, "-3.30"},
      {"time zone row 13 writes \"+0.00\"", res::IDC_COMBO_TIME_ZONE, 13, res::IDC_EDIT_TIME_ZONE, "+0.00"},
      {"report format row 0 writes \"0\"", res::IDC_COMBO_REPORT_FORMAT, 0, res::IDC_EDIT_REPORT_FORMAT, "0"},
      {"echo row 1 writes \"1\"", res::IDC_COMBO_ECHO, 1, res::IDC_EDIT_ECHO, "1"},
      {"report method row 1 writes \"1\"", res::IDC_COMBO_REPORT_METHOD, 1, res::IDC_EDIT_REPORT_METHOD, "1"},
      {"SOS report method row 3 writes \"3\"", res::IDC_COMBO_SOS_REPORT_METHOD, 3, res::IDC_EDIT_REPORT_METHOD, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    FakeControls fields;
    settings::ApplyListSelection(fields, c.listId, c.row);
    EXPECT_EQ(fields.texts[c.fieldId], c.code);
  }
  FakeControls fields;
  settings::ApplyListSelection(fields, res::IDC_COMBO_REPORT_METHOD, 1);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_SOS_REPORT_METHOD), 1) << "the other report-method list follows";
  ApplyListSelection(fields, res::IDC_COMBO_SOS_REPORT_METHOD, 2);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_METHOD), 2);
  ApplyListSelection(fields, res::IDC_COMBO_REPORT_MODE, 5);
  EXPECT_EQ(fields.Enabled(res::IDC_COMBO_SOS_REPORT_METHOD), "off") << "a picked mode applies its rules";
}

// The groups that Set and Load enable and disable, and that Load empties,
// as the message tables give them; the echo list belongs to no group.
TEST(MessageFormat, FieldGroupsFollowTheMessageTables) {
  const std::vector<std::set<int>> enabled = {
      {1053, 1054, 1068, 1056, 1052, 1069, 1047, 1048, 1055, 1051, 1064, 1066, 1067, 1063, 1050, 1065, 1049, 1044,
       1046, 1045, 1043, 1042},
      {1037, 1036, 1035, 1040, 1039, 1041, 1038},
      {1032, 1031, 1029, 1034, 1033, 1030},
      {1028}};
  const std::vector<std::set<int>> cleared = {
      {1042, 1043, 1044, 1045, 1046, 1047, 1055, 1048, 1053, 1054, 1050, 1065, 1049, 1052, 1056, 1051, 1064, 1063},
      {1035, 1036, 1037, 1038, 1040, 1041, 1039},
      {1029, 1030, 1031, 1032, 1033, 1034},
      {1028}};
  for (int k = 1; k <= settings::kMessageCount; ++k) {
    const std::vector<int> group = settings::GroupControls(k), emptied = settings::GroupClearedControls(k);
    EXPECT_EQ(std::set<int>(group.begin(), group.end()), enabled[k - 1]) << k;
    EXPECT_EQ(group.size(), enabled[k - 1].size()) << "each once";
    EXPECT_EQ(std::set<int>(emptied.begin(), emptied.end()), cleared[k - 1]) << k;
  }
}

}  // namespace
