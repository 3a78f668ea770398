#include "settings/answer_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "res/resource_ids.h"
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

struct ParseCase {
  const char* legend;
  std::int32_t kind;
  std::string received;
  bool complete;
  AnswerEvent event;
};

TEST(ParseAnswer, ResultLinesOfMarkedAnswers) {
  const ParseCase cases[] = {
      {"no marker: no line is looked at", kCheckNothing, "at+cmgf=1\r\r\nOK\r\n", false, kNoEvent},
      {"marked OK with nothing to check", kCheckNothing, kMarker + "at+cmgf=1\r\r\nOK\r\n", true, kOkEvent},
      {"ERROR line", kCheckNothing, kMarker + "at+cmgr=9\r\r\nERROR\r\n", true, kErrorEvent},
      {"an extended error report is no ERROR line", kCheckNothing, kMarker + "at+cmgw=+1\r\r\n+CMS ERROR: 322\r\n",
       false, kNoEvent},
      {"the marker without its result line yet", kCheckNothing, kMarker + "at+cmgd=1\r\r\n", false, kNoEvent},
      {"an OK not at the start of its line", kCheckNothing, kMarker + "NOK\r\n", false, kNoEvent},
      {"the IMEI echo, with the IMEI after it", kCheckNothing, kMarker + "at+gsn\r\r\n354043051234567\r\n", true,
       kOkEvent},
      {"the IMEI echo, the IMEI not yet in", kCheckNothing, kMarker + "at+gsn\r\r\n3540430", false, kNoEvent},
      {"the first result line counts", kCheckNothing, kMarker + "ERROR\r\nOK\r\n", true, kErrorEvent},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.legend);
    FakeLink dialog;
    const ParsedAnswer answer = ParseAnswer(c.received.data(), c.received.size(), c.kind, dialog);
    EXPECT_EQ(answer.complete, c.complete);
    EXPECT_EQ(answer.event, c.event);
  }
}

TEST(ParseAnswer, ReadBackPassesOnlyWithTheComposedTextAsAWholeLine) {
  // Message 3 composes "5000,,,,,,\r" and message 4 ",\r" from these fields.
  const ParseCase cases[] = {
      {"the text written", 3, ReadBack(3, "5000,,,,,,\r"), true, kOkEvent},
      {"another text", 3, ReadBack(3, "5001,,,,,,\r"), true, kMismatchEvent},
      {"the text written inside a longer one", 3, ReadBack(3, "15000,,,,,,\r"), true, kMismatchEvent},
      {"an empty server address inside another text", 4, ReadBack(4, "10.0.0.1,\r"), true, kMismatchEvent},
      {"an empty server address", 4, ReadBack(4, ",\r"), true, kOkEvent},
      {"the text under another place's address", 3, ReadBack(2, "5000,,,,,,\r"), true, kMismatchEvent},
      {"a header with more fields: not the read-back's marker", 3,
       kMarker + "+CMGR: \"STO UNSENT\",\"+3\",\"x\",\r\n5000,,,,,,\r\r\n\r\nOK\r\n", true, kMismatchEvent},
      {"of two markers the first counts: the text after it", 3, ReadBack(3, "5000,,,,,,\r") + ReadBack(3, "1,,,,,,\r"),
       true, kOkEvent},
      {"a text the module ended with LF alone", 3,
       kMarker + "+CMGR: \"STO UNSENT\",\"+3\",\r\n5000,,,,,,\r\nOK\r\n", true, kOkEvent},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.legend);
    FakeLink dialog;
    dialog.WithControls([](IConfigControls& f) { f.SetText(IDC_EDIT_GPRS_PORT, "5000"); });
    const ParsedAnswer answer = ParseAnswer(c.received.data(), c.received.size(), c.kind, dialog);
    EXPECT_EQ(answer.complete, c.complete);
    EXPECT_EQ(answer.event, c.event);
  }
}

TEST(ParseAnswer, ListingAppliesTheMessagesItHolds) {
  struct Case {
    const char* legend;
    std::string received;
    unsigned listed;
    std::string name, sos1, apn, server;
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
      {"a header with extra fields is no listing entry", Listing("\r\n+CMGL: 1,\"STO UNSENT\",\"+4\",\"x\",,\r\nh,\r"),
       0x0, "", "", "kept", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    FakeLink dialog;
    dialog.WithControls([](IConfigControls& f) { f.SetText(IDC_EDIT_GPRS_APN, "kept"); });
    const ParsedAnswer answer = ParseAnswer(c.received.data(), c.received.size(), kCheckListing, dialog);
    EXPECT_TRUE(answer.complete);
    EXPECT_EQ(answer.event, kOkEvent);
    EXPECT_EQ(answer.listed, c.listed);
    EXPECT_EQ(dialog.Text(IDC_EDIT_USER_NAME), c.name);
    EXPECT_EQ(dialog.Text(IDC_EDIT_SOS_NUMBER1), c.sos1);
    EXPECT_EQ(dialog.Text(IDC_EDIT_GPRS_APN), c.apn);
    EXPECT_EQ(dialog.Text(IDC_EDIT_SERVER_ADDRESS), c.server);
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
    EXPECT_EQ(CaptureFirmwareText(c.received, &text), c.captured);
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
    EXPECT_EQ(CaptureImeiText(c.received, &text), c.captured);
    EXPECT_EQ(text, c.captured ? "354043051234567" : "");
  }
}

}  // namespace
