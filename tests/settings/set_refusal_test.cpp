#include "settings/set_refusal.h"

#include <gtest/gtest.h>

#include "res/resource_ids.h"
#include "tests/settings/fake_config.h"

namespace {

TEST(SetRefusal, RefusesWhatWouldLoseOrShiftSettings) {
  struct Case {
    const char* legend;
    int controlId;
    std::string value;
    const char* refusal;
  } cases[] = {
      {"a report mode and nothing else", 0, "", ""},
      {"the quote character is allowed", res::IDC_EDIT_USER_NAME, "Bob's \"car\"", ""},
      {"never loaded: no report mode", res::IDC_EDIT_REPORT_MODE, "", "Load first"},
      {"a comma would shift the later fields", res::IDC_EDIT_GPRS_APN, "inter,net", "Invalid character in GPRS apn"},
      {"Ctrl-Z would end the text entry early", res::IDC_EDIT_USER_NAME, "a\x1A" "b", "Invalid character in User name"},
      {"a line end", res::IDC_EDIT_GPRS_DNS1, "1.1.1.1\r", "Invalid character in GPRS dns1"},
      {"a byte outside ASCII", res::IDC_EDIT_GPRS_USERNAME, "caf\xE9", "Invalid character in GPRS username"},
      {"DEL", res::IDC_EDIT_SERVER_ADDRESS, "host\x7F", "Invalid character in GPRS server address"},
      {"a hidden field loaded from the tracker", res::IDC_EDIT_CHECK_RETURN_NUMBER, "\x1B", "Invalid character in Check return number"},
      {"message 1 at 127 characters fits", res::IDC_EDIT_USER_NAME, std::string(127 - 19, 'n'), ""},
      {"message 1 at 128 characters", res::IDC_EDIT_USER_NAME, std::string(128 - 19, 'n'), "Message 1 too long"},
      {"message 3 too long", res::IDC_EDIT_GPRS_APN, std::string(130, 'a'), "Message 3 too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    settings::SettingsValues values;
    values.reportMode = "2";  // message 1: 19 characters besides the tracker name
    if (c.controlId != 0) *settings::FieldValue(values, c.controlId) = c.value;
    EXPECT_EQ(settings::RefuseSet(values), c.refusal);
  }
}

}  // namespace
