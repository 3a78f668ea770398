#include "records/settings_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsMask, ReplacesTheFieldWhateverItHolds) {
  struct Case {
    const char* legend;
    const char* message;
    const char* masked;
  };
  const Case cases[] = {
      {"composed message 3", "5000,internet,gprs,s3cret,8.8.8.8,8.8.4.4,\r",
       "5000,internet,gprs,***,8.8.8.8,8.8.4.4,\r"},
      {"empty password: masked too", "5000,apn,user,,d1,d2,\r", "5000,apn,user,***,d1,d2,\r"},
      {"last field of the text", "5000,apn,user,s3cret", "5000,apn,user,***"},
      {"last field before the line end", "5000,apn,user,s3cret\r\n", "5000,apn,user,***\r\n"},
      {"a quote in the password", "5000,apn,user,a\"b,d1,\r", "5000,apn,user,***,d1,\r"},
      {"no fourth field: the line ends", "5000,apn,user,\r", "5000,apn,user,\r"},
      {"no fourth field: the text ends", "5000,apn,user,", "5000,apn,user,"},
      {"commas after the line end do not count", "5000,apn\r\n,x,y,", "5000,apn\r\n,x,y,"},
      {"empty message", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(records::MaskField(c.message, 4), c.masked) << c.legend;
}

TEST(SettingsMask, OnlyMessageThreeIsTouched) {
  const std::array<std::string, 4> messages = {"1,2,3,keep1,5,\r", "5551234,,,keep2,,,,\r", "80,apn,u,s3cret,,,\r",
                                               "host.example,\r"};
  const std::array<std::string, 4> masked = records::MaskSettingsMessages(messages);
  EXPECT_EQ(masked[0], messages[0]);
  EXPECT_EQ(masked[1], messages[1]);
  EXPECT_EQ(masked[2], "80,apn,u,***,,,\r");
  EXPECT_EQ(masked[3], messages[3]);
}

}  // namespace
