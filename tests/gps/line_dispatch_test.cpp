#include "gps/line_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gps/receive_buffer.h"
#include "gps/sentence_signal.h"
#include "platform/tick.h"
#include "tests/gps/recording_sink.h"
#include "tests/gps/nmea_lines.h"

namespace {

class LineDispatchTest : public ::testing::Test {
 protected:
  LineDispatchTest() : dispatcher_(dialog_, gps_, receiverType_, TestClock()) {
    gps::g_keyIntCount = 0;
    gps::g_vibrationCount = 0;
  }

  gps::GpsClock TestClock() {
    gps::GpsClock clock;
    clock.tick = [this] { return tick_.load(); };
    clock.pause = nullptr;
    return clock;
  }
  unsigned Dispatch(const std::string& text) { return dispatcher_.DispatchReceived(text.c_str(), text.size()); }
  std::string Box(int id) const { return dialog_.Box(id); }

  RecordingSink dialog_;
  gps::SharedGpsStatus gps_;
  std::atomic<std::int32_t> receiverType_{gps::RECEIVER_UNKNOWN};
  std::atomic<std::uint32_t> tick_{5000};
  gps::LineDispatcher dispatcher_;
};

const std::string kGga = Checksummed("GPGGA,142816.359,5129.0623,N,00632.2911,E,1,04,1.31,29.7,M,47.4,M,,");

TEST_F(LineDispatchTest, LinesThatAreNoGoodSentenceAreLoggedGreenAndChangeNothing) {
  std::string badSum = kGga;
  badSum[badSum.size() - 2] ^= 1;
  std::string notHex = kGga;
  notHex[notHex.size() - 2] = 'G';
  std::string noCarriageReturn = kGga.substr(0, kGga.size() - 1);
  struct Case {
    const char* legend;
    std::string received;
    std::string logged;
  } cases[] = {
      {"answer", "OK\r\n", "OK\r"},
      {"empty line", "\r\n", "\r"},
      {"checksum differs", badSum + "\n", badSum},
      {"checksum not hexadecimal", notHex + "\n", notHex},
      {"no carriage return, so the asterisk is out of place", noCarriageReturn + "\n", noCarriageReturn},
      {"too short", "$*00\r\n", "$*00\r"},
  };
  for (const Case& c : cases) {
    RecordingSink fresh;
    gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
    EXPECT_EQ(dispatcher.DispatchReceived(c.received.c_str(), c.received.size()), 0u) << c.legend;
    ASSERT_EQ(fresh.logs.size(), 1u) << c.legend;
    EXPECT_EQ(fresh.logs[0], (RecordingSink::Log{c.logged, platform::kGreen})) << c.legend;
    EXPECT_TRUE(fresh.boxes.empty()) << c.legend;
    EXPECT_EQ(fresh.panelRepaints, 0) << c.legend;
    EXPECT_EQ(gps_.Snapshot().firstSentenceTick, 0u) << c.legend;
  }
}

// The configuration dialog's late answers reach the session log: a stored
// message 3 carries the GPRS password as its fourth field. Its text is the
// first line after its header that could show the password, whatever other
// lines come between the two.
TEST_F(LineDispatchTest, StoredMessage3ShowsNoPasswordInTheLog) {
  std::string badSum = kGga;
  badSum[badSum.size() - 2] ^= 1;
  const std::string header = "+CMGL: 3,\"STO UNSENT\",\"+3\",,\r";
  const std::string text = "5000,net.example,tracker,s3cret,8.8.8.8,,\r";
  const std::string masked = "5000,net.example,tracker,***,8.8.8.8,,\r";
  const struct {
    const char* legend;
    std::string received;
    std::vector<std::string> logged;  // the lines logged in green
  } cases[] = {
      {"a listing's message 3", "\r\n" + header + "\n" + text + "\n", {"\r", header, masked}},
      {"a read of message 3, the password last", "+CMGR: \"STO UNSENT\",\"+3\",\r\n,,,s3cret\r\n",
       {"+CMGR: \"STO UNSENT\",\"+3\",\r", ",,,***\r"}},
      {"a header with every field", "+CMGR: \"STO UNSENT\",\"+3\",,129,17,0,0,167,\"+49\",145,40\r\n" + text + "\n",
       {"+CMGR: \"STO UNSENT\",\"+3\",,129,17,0,0,167,\"+49\",145,40\r", masked}},
      {"another message is logged as it came", "+CMGR: \"STO UNSENT\",\"+2\",\r\n5551,5552,5553,s4,,,,\r\n",
       {"+CMGR: \"STO UNSENT\",\"+2\",\r", "5551,5552,5553,s4,,,,\r"}},
      {"a text with fewer fields", "+CMGR: \"STO UNSENT\",\"+3\",\r\n5000,apn\r\n",
       {"+CMGR: \"STO UNSENT\",\"+3\",\r", "5000,apn\r"}},
      {"an empty line between header and text", header + "\n\r\n" + text + "\n", {header, "\r", masked}},
      {"a report between", header + "\nKey INT\r\n" + text + "\n", {header, "Key INT\r", masked}},
      {"a sentence with a bad checksum between, kept as it came", header + "\n" + badSum + "\n" + text + "\n",
       {header, badSum, masked}},
      {"a status with a comma in its quotes", "+CMGL: 3,\"STO,UNSENT\",\"+3\",,\r\n" + text + "\n",
       {"+CMGL: 3,\"STO,UNSENT\",\"+3\",,\r", masked}},
      {"\"+3\" in a listing's status field names no message 3", "+CMGL: 1,\"+3\",\"+1\",,\r\n" + text + "\n",
       {"+CMGL: 1,\"+3\",\"+1\",,\r", text}},
      {"between two reads of the port", header + "\n", {header}},
      {"the answer's end before any text: later lines are no message's", header + "\nOK\r\n" + text + "\n",
       {header, "OK\r", text}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    RecordingSink fresh;
    gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
    dispatcher.DispatchReceived(c.received.c_str(), c.received.size());
    std::vector<std::string> logged;
    for (const RecordingSink::Log& log : fresh.logs) {
      EXPECT_EQ(log.colour, platform::kGreen) << log.text;
      logged.push_back(log.text);
    }
    EXPECT_EQ(logged, c.logged);
  }
  // The text in a read of its own after the header's.
  RecordingSink split;
  gps::LineDispatcher dispatcher(split, gps_, receiverType_, TestClock());
  for (const std::string& read : {header + "\n", std::string("\r\n"), text + "\n"}) dispatcher.DispatchReceived(read.c_str(), read.size());
  EXPECT_EQ(split.logs.back().text, masked);
}

TEST_F(LineDispatchTest, ChecksumInLowerCaseIsValid) {
  const std::string gsa = "$GPGSA,A,3,20,17,23,,,,,,,,,,1.62,1.31,0.95*0d\r";
  Dispatch(gsa + "\n");
  ASSERT_EQ(dialog_.logs.size(), 1u);
  EXPECT_EQ(dialog_.logs[0], (RecordingSink::Log{gsa, platform::kBlue}));
  EXPECT_STREQ(gps_.Snapshot().fixText, "3D") << "and parsed";
}

TEST_F(LineDispatchTest, UnfinishedLineIsReturnedAsTailAndHandledOnceComplete) {
  const std::string line = kGga + "\n";
  const std::string start = line.substr(0, 25);
  EXPECT_EQ(Dispatch(start), start.size());
  EXPECT_TRUE(dialog_.logs.empty());

  EXPECT_EQ(Dispatch(line + "OK\r\nAT"), 2u) << "bytes after the last line feed";
  ASSERT_EQ(dialog_.logs.size(), 2u);
  EXPECT_EQ(dialog_.logs[0], (RecordingSink::Log{kGga, platform::kBlue}));
  EXPECT_EQ(dialog_.logs[1], (RecordingSink::Log{"OK\r", platform::kGreen}));
}

TEST_F(LineDispatchTest, ReportsCountOncePerBufferAndAgainWhenLeftInTheTail) {
  Dispatch("Key INT\r\nKey INT\r\n");
  EXPECT_EQ(gps::g_keyIntCount, 1) << "two in one buffer count once";
  EXPECT_EQ(Box(kBoxKeyCount), "1");

  const unsigned tail = Dispatch("Key INT");
  EXPECT_EQ(tail, 7u);
  Dispatch("Key INT\r\n");  // the same report, now complete
  EXPECT_EQ(gps::g_keyIntCount, 3);
  EXPECT_EQ(Box(kBoxKeyCount), "3");

  Dispatch("Vibration\r\n");
  EXPECT_EQ(gps::g_vibrationCount, 1);
  EXPECT_EQ(Box(kBoxVibrationCount), "1");
}

TEST_F(LineDispatchTest, ReceiverBannersFillTheVersionBoxesAndTellTheKind) {
  struct Case {
    const char* legend;
    std::string received;
    int box;
    std::string value;
    std::int32_t type;
  } cases[] = {
      {"SiRF banner", Checksummed("PSRFTXT,Version:GSW3.5.0_3.5.00.00-SDK-3EP2.01 ") + "\n", kBoxGpsVersion,
       "GSW3.5.0_3.5.00.00-SDK-3EP2.01", gps::RECEIVER_SIRF},
      {"second banner", Checksummed("PSRFTXT,Version2:F-GPS-03-0701301 ") + "\n", kBoxGpsVersion2,
       "F-GPS-03-0701301", gps::RECEIVER_UNKNOWN},
      {"bare Version: keeps its colon", "Version:1.2\r\n", kBoxGpsVersion, ":1.2", gps::RECEIVER_SIRF},
      {"a blank after the colon leaves the colon", "Version: 1.2\r\n", kBoxGpsVersion, ":", gps::RECEIVER_SIRF},
      {"bare Version2:", "Version2:abc\r\n", kBoxGpsVersion2, ":abc", gps::RECEIVER_UNKNOWN},
      {"value cut to 63", "$PSRFTXT,Version:" + std::string(100, 'v') + "\r\n", kBoxGpsVersion,
       std::string(63, 'v'), gps::RECEIVER_SIRF},
      {"banner without comma and colon is not one", "$PSRFTXTVersion GSW3.2.2_3.1.00.12-SDK003P1.01a *78\r\n", 0, "",
       gps::RECEIVER_UNKNOWN},
      {"MediaTek after SiRF in one buffer", Checksummed("PSRFTXT,Version:GSW3 ") + "\n$PMTK001,604,1*30\r\n",
       kBoxGpsVersion, "GSW3", gps::RECEIVER_MTK},
  };
  for (const Case& c : cases) {
    RecordingSink fresh;
    receiverType_ = gps::RECEIVER_UNKNOWN;
    gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
    dispatcher.DispatchReceived(c.received.c_str(), c.received.size());
    if (c.box == 0) {
      EXPECT_TRUE(fresh.boxes.empty()) << c.legend;
    } else {
      EXPECT_EQ(fresh.boxes[c.box], c.value) << c.legend;
    }
    EXPECT_EQ(receiverType_, c.type) << c.legend;
    EXPECT_EQ(fresh.receiverTypes.empty() ? gps::RECEIVER_UNKNOWN : fresh.receiverTypes.back(), c.type)
        << c.legend << ": each change is told";
  }
}

TEST_F(LineDispatchTest, FirmwareAnswerShowsTheTextBeforeItsLastComma) {
  struct Case {
    std::string body;
    std::string shown;
  } cases[] = {
      {"PMTK705,V1.2,0001,", "V1.2,0001"},
      {"PMTK705,AXN_1.30,0145,Fastrax IT500,", "AXN_1.30,0145,Fastrax"},  // cut at the blank
      {"PMTK705,", ""},
      {"PMTK705", ""},
      {"PMTK705," + std::string(100, 'f') + ",", std::string(63, 'f')},
  };
  for (const Case& c : cases) {
    receiverType_ = gps::RECEIVER_UNKNOWN;
    Dispatch(Checksummed(c.body) + "\n");
    EXPECT_EQ(Box(kBoxGpsVersion2), c.shown) << c.body;
    EXPECT_EQ(receiverType_, gps::RECEIVER_MTK) << c.body;
  }
}

TEST_F(LineDispatchTest, ImeiAnswerFillsTheImeiBoxAndRepaintsTheWindow) {
  struct Case {
    const char* legend;
    std::string received;
    std::string imei;  // empty: box untouched
  } cases[] = {
      {"answer", "at+gsn\r\r\n354043051234567\r\n\r\nOK\r\n", "354043051234567"},
      {"echo only, answer still to come", "at+gsn\r", ""},
      {"no answer line yet", "at+gsn\r\r\n\r\n", ""},
      {"no carriage return within 64 characters", "at+gsn\r\r\n" + std::string(70, '5') + "\r\n", ""},
      {"first echo failed, the next one answers", "at+gsn\r\r\nERROR\r\nat+gsn\r\r\n356938035643809\r\n",
       "356938035643809"},
  };
  for (const Case& c : cases) {
    RecordingSink fresh;
    gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
    dispatcher.DispatchReceived(c.received.c_str(), c.received.size());
    if (c.imei.empty()) {
      EXPECT_EQ(fresh.boxes.count(kBoxImei), 0u) << c.legend;
      EXPECT_EQ(fresh.wholeRepaints, 0) << c.legend;
    } else {
      EXPECT_EQ(fresh.boxes[kBoxImei], c.imei) << c.legend;
      EXPECT_EQ(fresh.wholeRepaints, 1) << c.legend;
    }
  }
}

// The reader hands on what has arrived at each of its looks: the answer may
// be cut anywhere, the unfinished tail handed in again with the next read.
TEST_F(LineDispatchTest, ImeiAnswerCutByTheReadsAnywhereFillsTheBoxOnce) {
  const std::string answer = "at+gsn\r\r\n354043051234567\r\n\r\nOK\r\n";
  for (std::size_t cut = 1; cut < answer.size(); ++cut) {
    RecordingSink fresh;
    gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
    gps::ReceiveBuffer buffer;
    const gps::ReceivedTextSink sink = [&](const char* text, unsigned length) {
      return dispatcher.DispatchReceived(text, length);
    };
    buffer.Feed(std::string_view(answer).substr(0, cut), sink);
    buffer.Feed(std::string_view(answer).substr(cut), sink);
    EXPECT_EQ(fresh.Box(kBoxImei), "354043051234567") << "cut after " << cut;
    EXPECT_EQ(fresh.wholeRepaints, 1) << "cut after " << cut;
  }
  // An answer cut before its digits, then no digits: nothing is taken, as
  // when it comes whole.
  RecordingSink fresh;
  gps::LineDispatcher dispatcher(fresh, gps_, receiverType_, TestClock());
  for (const std::string read : {"at+gsn\r\r\n", "ERROR\r\n", "354043051234567\r\n"})
    dispatcher.DispatchReceived(read.c_str(), read.size());
  EXPECT_EQ(fresh.boxes.count(kBoxImei), 0u);
}

TEST_F(LineDispatchTest, OtherValidSentenceIsLoggedBlueStartsTheTimingAndRefreshesThePanel) {
  tick_ = 777;
  Dispatch(kGga + "\n");
  tick_ = 999;
  Dispatch(kGga + "\n");
  ASSERT_EQ(dialog_.logs.size(), 2u);
  EXPECT_EQ(dialog_.logs[0], (RecordingSink::Log{kGga, platform::kBlue}));
  EXPECT_EQ(gps_.Snapshot().firstSentenceTick, 777u) << "the first valid sentence only";
  EXPECT_EQ(dialog_.panelRepaints, 2);
  EXPECT_TRUE(dialog_.boxes.empty());
  EXPECT_EQ(dialog_.wholeRepaints, 0);
  EXPECT_FALSE(gps_.Snapshot().rmcValid || gps_.Snapshot().gsaValid || gps_.Snapshot().gsvValid);
}

TEST_F(LineDispatchTest, ParsedSentencesFillTheStatusAndAreAnnounced) {
  UseTimeZone("UTC0");
  std::vector<std::string> announced;
  dispatcher_.SetParsedListener([&](std::string_view name) { announced.emplace_back(name); });
  Dispatch(Checksummed("GPRMC,102127.000,A,5129.0623,N,00632.2911,E,0.33,30.68,210211,,,A") + "\n" + kGga + "\n" +
           Checksummed("GPGSA,A,3,20,17,23,,,,,,,,,,1.62,1.31,0.95") + "\n" +
           Checksummed("GPGSV,1,1,03,20,54,245,16,17,32,308,33,23,14,188,25") + "\n" +
           Checksummed("GPGSA,A,3,20,17,23,,,,,,,,,,1.62,1.31,0.95") + "\n");
  EXPECT_EQ(announced, (std::vector<std::string>{"GPRMC", "GPGSA", "GPGSV", "GPGSA"}));
  const gps::GPS_STATUS s = gps_.Snapshot();
  EXPECT_STREQ(s.timeText, "10:21:27");
  EXPECT_STREQ(s.fixText, "3D");
  EXPECT_STREQ(s.sats[2].prn, "23");
  EXPECT_TRUE(s.sats[2].used);
  EXPECT_TRUE(s.ttffKnown);
  EXPECT_STREQ(s.ttffText, "0 Sec");
}

TEST_F(LineDispatchTest, ValidSentenceWakesAnArmedWaiterOnly) {
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = gps::WaitForSentence(3000) ? 1 : 0; });
  auto armed = [] {
    std::lock_guard guard(gps::g_sentenceWaitLock);
    return gps::g_sentenceWaitArmed && gps::g_sentenceWaitEvent != nullptr;
  };
  for (int i = 0; i < 200 && !armed(); ++i) platform::Sleep(5);
  ASSERT_TRUE(armed());

  Dispatch("OK\r\n" + kGga.substr(0, kGga.size() - 3) + "00\r\n");
  platform::Sleep(150);
  EXPECT_EQ(result, -1) << "answers and bad sentences do not count as arrived";

  const auto sent = std::chrono::steady_clock::now();
  Dispatch(kGga + "\n");
  waiter.join();
  EXPECT_EQ(result, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
  {
    std::lock_guard guard(gps::g_sentenceWaitLock);
    EXPECT_FALSE(gps::g_sentenceWaitArmed) << "disarmed after the wait";
    EXPECT_EQ(gps::g_sentenceWaitEvent, nullptr);
  }
  Dispatch(kGga + "\n");  // nobody waits: nothing to signal

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(gps::WaitForSentence(200));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
}

}  // namespace
