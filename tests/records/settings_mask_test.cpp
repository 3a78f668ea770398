// The GPRS password as a record keeps the settings messages and as the
// session log shows a stored message 3: both mask it from the one field table,
// the same way for every text.
#include "records/settings_mask.h"

#include <gtest/gtest.h>

#include <atomic>

#include "gps/line_dispatch.h"
#include "tests/gps/recording_sink.h"

namespace {

// The line the session log shows for the text of a stored message 3 that a
// late listing brought, given as the record would keep it.
std::string LoggedText(const std::string& text) {
  RecordingSink dialog;
  gps::SharedGpsStatus gps;
  std::atomic<std::int32_t> receiverType{gps::RECEIVER_UNKNOWN};
  gps::LineDispatcher dispatcher(dialog, gps, receiverType);
  const bool endsInLineFeed = text.ends_with('\n');
  const std::string received = "+CMGL: 3,\"STO UNSENT\",\"+3\",,\r\n" + text + (endsInLineFeed ? "" : "\n");
  dispatcher.DispatchReceived(received.data(), static_cast<unsigned>(received.size()));
  return dialog.logs.back().text + (endsInLineFeed ? "\n" : "");
}

std::string RecordedText(const std::string& text) { return records::MaskSettingsMessages({"", "", text, ""})[2]; }

TEST(SettingsMask, SessionLogAndRecordMaskThePasswordAlike) {
  struct Case {
    const char* legend;
    const char* message3;
    const char* masked;
  };
  const Case cases[] = {
      {"a composed message 3", "6000,internet,gprs,s3cret,8.8.8.8,8.8.4.4,\r",
       "6000,internet,gprs,***,8.8.8.8,8.8.4.4,\r"},
      {"an empty password", "6000,apn,user,,d1,d2,\r", "6000,apn,user,***,d1,d2,\r"},
      {"the text ends where the password begins", "6000,apn,user,", "6000,apn,user,***"},
      {"the line ends where the password begins", "6000,apn,user,\r", "6000,apn,user,***\r"},
      {"fewer fields: no password to mask", "6000,apn\r", "6000,apn\r"},
      {"the password last, then CR LF", "6000,apn,user,s3cret\r\n", "6000,apn,user,***\r\n"},
      {"the password last, then LF alone", "6000,apn,user,s3cret\n", "6000,apn,user,***\n"},
      {"the password ends the text", "6000,apn,user,s3cret", "6000,apn,user,***"},
      {"a quote in the password", "6000,apn,user,a\"b,d1,\r", "6000,apn,user,***,d1,\r"},
      {"a GPRS port beginning with $, as no sentence does", "$6000,apn,user,s3cret,d1,d2,\r",
       "$6000,apn,user,***,d1,d2,\r"},
      {"an empty text", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    EXPECT_EQ(RecordedText(c.message3), c.masked) << "the record";
    EXPECT_EQ(LoggedText(c.message3), c.masked) << "the session log";
  }
  EXPECT_EQ(RecordedText("5000,apn\r\n,x,y,"), "5000,apn\r\n,x,y,") << "a record looks at the first line only";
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
