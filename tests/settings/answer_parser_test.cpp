#include "settings/answer_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "res/resource_ids.h"
#include "settings/message_format.h"
#include "tests/settings/fake_config.h"

namespace {

const std::string kMarker = "GSMATResp!\r\n";

// A read-back of place k as the module answers it, the stored text given.
std::string ReadBack(int k, const std::string& stored) {
  return kMarker + "at+cmgr=" + std::to_string(k) + "\r\r\n+CMGR: \"STO UNSENT\",\"+" + std::to_string(k) + "\",\r\n" +
         stored + "\r\n\r\nOK\r\n";
}

// One listing entry.
std::string Listed(int index, int k, const std::string& stored) {
  return "\r\n+CMGL: " + std::to_string(index) + ",\"STO UNSENT\",\"+" + std::to_string(k) + "\",,\r\n" + stored;
}

std::string Listing(const std::string& entries) { return kMarker + "at+cmgl=all\r\r\n" + entries + "\r\n\r\nOK\r\n"; }

using Check = settings::ExpectedAnswer::Check;

settings::ExpectedAnswer Expect(const char* echo, Check check = Check::Nothing, int message = 0, std::string text = {}) {
  settings::ExpectedAnswer expected(check, message, std::move(text));
  expected.echo = echo;
  return expected;
}

struct ParseCase {
  const char* legend;
  settings::ExpectedAnswer expected;
  std::string received;
  bool complete;
  settings::AnswerEvent event;
};

void ExpectParsed(const ParseCase& c) {
  SCOPED_TRACE(c.legend);
  const settings::ParsedAnswer answer = ParseAnswer(c.received, c.expected);
  EXPECT_EQ(answer.complete, c.complete);
  EXPECT_EQ(answer.event, c.event);
}

TEST(ParseAnswer, ResultLinesOfMarkedAnswersAfterTheCommandsEcho) {
  const ParseCase cases[] = {
      {"no marker: no line is looked at", Expect("at+cmgf=1"), "at+cmgf=1\r\r\nOK\r\n", false, settings::kNoEvent},
      {"marked OK with nothing to check", Expect("at+cmgf=1"), kMarker + "at+cmgf=1\r\r\nOK\r\n", true, settings::kOkEvent},
      {"ERROR line", Expect("at+cmgr=9"), kMarker + "at+cmgr=9\r\r\nERROR\r\n", true, settings::kErrorEvent},
      {"an extended error report is no ERROR line", Expect("at+cmgw=+1"),
       kMarker + "at+cmgw=+1\r\r\n+CMS ERROR: 322\r\n", false, settings::kNoEvent},
      {"the echo without its result line yet", Expect("at+cmgd=1"), kMarker + "at+cmgd=1\r\r\n", false, settings::kNoEvent},
      {"an OK not at the start of its line", Expect("at+cmgd=1"), kMarker + "at+cmgd=1\r\r\nNOK\r\n", false, settings::kNoEvent},
      {"the first result line counts", Expect("at+cmgd=1"), kMarker + "at+cmgd=1\r\r\nERROR\r\nOK\r\n", true,
       settings::kErrorEvent},
      {"a write's answer after its prompt", Expect("at+cmgw=+2"),
       kMarker + "at+cmgw=+2\r\r\n> " + kMarker + "\r\n+CMGW: 2\r\n\r\nOK\r\n", true, settings::kOkEvent},
      {"a late answer before the echo answered another command", Expect("at+cmgd=2"),
       kMarker + "\r\n+CMGW: 1\r\n\r\nOK\r\n" + kMarker + "at+cmgd=2\r\r\n", false, settings::kNoEvent},
      {"... and this command's own result after it", Expect("at+cmgd=2"),
       kMarker + "\r\nERROR\r\n" + kMarker + "at+cmgd=2\r\r\nOK\r\n", true, settings::kOkEvent},
      {"another command's echo is not this one's", Expect("at+cmgd=1"), kMarker + "at+cmgd=10\r\r\nOK\r\n", false,
       settings::kNoEvent},
      {"the IMEI echo, with the IMEI after it", Expect("at+gsn", Check::Imei),
       kMarker + "at+gsn\r\r\n354043051234567\r\n", true, settings::kOkEvent},
      {"the IMEI echo, the IMEI not yet in", Expect("at+gsn", Check::Imei), kMarker + "at+gsn\r\r\n3540430", false,
       settings::kNoEvent},
      {"the IMEI echo ends no other command's wait", Expect("at+cmgd=1"),
       kMarker + "at+cmgd=1\r\r\nat+gsn\r\r\n354043051234567\r\n", false, settings::kNoEvent},
  };
  for (const ParseCase& c : cases) ExpectParsed(c);
}

TEST(ParseAnswer, ReadBackPassesOnlyWithTheTextWrittenAsTheLineAfterItsHeader) {
  // Message 3 written as "5000,,,,,,\r", message 4 as ",\r".
  const auto three = Expect("at+cmgr=3", Check::ReadBack, 3, "5000,,,,,,\r");
  const auto four = Expect("at+cmgr=4", Check::ReadBack, 4, ",\r");
  const ParseCase cases[] = {
      {"the text written", three, ReadBack(3, "5000,,,,,,\r"), true, settings::kOkEvent},
      {"another text", three, ReadBack(3, "5001,,,,,,\r"), true, settings::kMismatchEvent},
      {"the text written inside a longer one", three, ReadBack(3, "15000,,,,,,\r"), true, settings::kMismatchEvent},
      {"an empty server address inside another text", four, ReadBack(4, "10.0.0.1,\r"), true, settings::kMismatchEvent},
      {"an empty server address", four, ReadBack(4, ",\r"), true, settings::kOkEvent},
      {"the text under another place's address", three,
       kMarker + "at+cmgr=3\r\r\n+CMGR: \"STO UNSENT\",\"+2\",\r\n5000,,,,,,\r\r\n\r\nOK\r\n", true, settings::kMismatchEvent},
      {"a header with more fields: the address still counts", three,
       kMarker + "at+cmgr=3\r\r\n+CMGR: \"STO UNSENT\",\"+3\",,129,17,0,0,167,\"+4917\",145,11\r\n5000,,,,,,\r\r\n\r\nOK\r\n",
       true, settings::kOkEvent},
      {"of two headers the first counts: the text after it", three,
       ReadBack(3, "5000,,,,,,\r") + ReadBack(3, "1,,,,,,\r"), true, settings::kOkEvent},
      {"a text the module ended with LF alone", three,
       kMarker + "at+cmgr=3\r\r\n+CMGR: \"STO UNSENT\",\"+3\",\r\n5000,,,,,,\r\nOK\r\n", true, settings::kOkEvent},
      {"a stored text that begins with the IMEI query is checked", four, ReadBack(4, "at+gsn.example,\r"), true,
       settings::kMismatchEvent},
      {"... and passes when written so", Expect("at+cmgr=4", Check::ReadBack, 4, "at+gsn.example,\r"),
       ReadBack(4, "at+gsn.example,\r"), true, settings::kOkEvent},
      {"a late read-back of another place before the echo is not this one's", three,
       ReadBack(2, "5000,,,,,,\r") + kMarker + "at+cmgr=3\r\r\nERROR\r\n", true, settings::kErrorEvent},
      {"the marker inside a text line is no header", three,
       kMarker + "at+cmgr=3\r\r\n+CMGR: \"STO UNSENT\",\"+9\",\r\n+CMGR: \"x\",\"+3\",\r\n5000,,,,,,\r\r\n\r\nOK\r\n", true,
       settings::kMismatchEvent},
  };
  for (const ParseCase& c : cases) ExpectParsed(c);
}

TEST(ParseAnswer, ListingHoldsTheTextsUnderTheirHeaders) {
  struct Case {
    const char* legend;
    std::string received;
    unsigned listed;
    std::string name, sos1, apn, server;
    settings::AnswerEvent event = settings::kOkEvent;
  } cases[] = {
      {"all four, in index order", Listing(Listed(1, 1, ",,,,,,,,Bob,+8.00,9,,,,,,,\r") + Listed(2, 2, "555,,,,,,,\r") +
                                           Listed(3, 3, "5000,net,,,,,\r") + Listed(4, 4, "10.0.0.1,\r")),
       0xF, "Bob", "555", "net", "10.0.0.1"},
      {"without +3: message 3's fields keep what they had", Listing(Listed(1, 2, "555,,,,,,,\r") + Listed(2, 4, "h,\r")),
       0xA, "", "555", "kept", "h"},
      {"a tracker name holding the address of message 2, quotes included: applied as a name only",
       Listing(Listed(1, 1, ",,,,,,,,a\"+2\",+8.00,9,,,,,,,\r")), 0x1, "a\"+2\"", "", "kept", ""},
      {"... and message 2 found under its own address",
       Listing(Listed(1, 1, ",,,,,,,,a\"+2\",+8.00,9,,,,,,,\r") + Listed(2, 2, "555,,,,,,,\r")), 0x3, "a\"+2\"", "555",
       "kept", ""},
      {"a header with extra fields is a listing entry",
       Listing("\r\n+CMGL: 1,\"STO UNSENT\",\"+4\",,,129,2\r\nh,\r"), 0x8, "", "", "kept", "h"},
      {"a stored text \"ERROR\" beyond the four is text, not the listing's end",
       Listing(Listed(1, 3, "5000,net,,,,,\r") + Listed(5, 9, "ERROR")), 0x4, "", "", "net", ""},
      {"a stored text that begins with the IMEI query is text",
       Listing(Listed(1, 4, "at+gsn.example,\r") + Listed(2, 2, "555,,,,,,,\r")), 0xA, "", "555", "kept",
       "at+gsn.example"},
      {"a header inside a text line is text", Listing(Listed(1, 9, "+CMGL: 2,\"x\",\"+3\",,") + "\r\n5000,bad,,,,,\r"),
       0x0, "", "", "kept", ""},
      {"an ERROR line ends the listing with nothing applied",
       kMarker + "at+cmgl=all\r\r\n" + Listed(1, 2, "555,,,,,,,\r") + "\r\nERROR\r\n", 0x0, "", "", "kept", "",
       settings::kErrorEvent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    const settings::ParsedAnswer answer = ParseAnswer(c.received, Expect("at+cmgl=all", Check::Listing));
    EXPECT_TRUE(answer.complete);
    EXPECT_EQ(answer.event, c.event);
    settings::SettingsValues values;
    values.gprsApn = "kept";
    EXPECT_EQ(settings::DispatchListedMessages(values, answer), c.listed);
    EXPECT_EQ(values.userName, c.name);
    EXPECT_EQ(values.sosNumber1, c.sos1);
    EXPECT_EQ(values.gprsApn, c.apn);
    EXPECT_EQ(values.gprsServerAddress, c.server);
  }
}

TEST(Captures, FirmwareTextIsTheLineAfterItsEcho) {
  struct Case {
    const char* legend;
    std::string received;
    bool captured;
    std::string text;
  } cases[] = {
      {"the version line", "qz+fwv\r\r\nFW:QZ381 V2.05 261001\r\n\r\nOK\r\n", true, "FW:QZ381 V2.05 261001"},
      {"from its first F, cut at 21 characters", "qz+fwv\r\r\nv=FIRMWARE-0123456789-ABC\r\n", true,
       "FIRMWARE-0123456789-A"},
      {"a short version, cut at its CR", "qz+fwv\r\r\nF1.0\r", true, "F1.0"},
      {"the line not ended yet", "qz+fwv\r\r\nFW:QZ", false, ""},
      {"an NMEA sentence before the echo: its F is not the version",
       "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3F\r\nqz+fwv\r\r\nFW1\r\n", true, "FW1"},
      {"no echo", "$GPRMC,,V,,,,,,,,,,N*53\r\nFW1\r\n", false, ""},
      {"a line after the echo without F", "qz+fwv\r\r\nERROR\r\nFW1\r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    std::string text;
    EXPECT_EQ(settings::CaptureFirmwareText(c.received, &text), c.captured);
    EXPECT_EQ(text, c.text);
  }
}

TEST(Captures, ImeiIsFifteenDigitsAfterItsEcho) {
  struct Case {
    const char* legend;
    std::string received;
    bool captured;
  } cases[] = {
      {"the answer", kMarker + "at+gsn\r\r\n354043051234567\r\n\r\nOK\r\n", true},
      {"an empty line first", "at+gsn\r\r\n\r\n354043051234567\r\n", true},
      {"fourteen digits", "at+gsn\r\r\n35404305123456\r\n", false},
      {"not yet ended", "at+gsn\r\r\n354043051234567", false},
      {"letters", "at+gsn\r\r\n35404305123456X\r\n", false},
      {"no echo", "354043051234567\r\nOK\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    std::string text;
    EXPECT_EQ(settings::CaptureImeiText(c.received, &text), c.captured);
    EXPECT_EQ(text, c.captured ? "354043051234567" : "");
  }
}

}  // namespace
