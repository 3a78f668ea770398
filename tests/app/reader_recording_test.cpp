#include "app/reader_recording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// A session's recording as the reader feeds it; the record once the session ended.
class ReaderRecordingTest : public testing::Test {
 protected:
  ReaderRecordingTest() {
    state_.recorder = std::make_shared<records::Recorder>(
        records::Station{"bench-1", ""}, [this](const records::UnitRecord& r) { written_ = r; });
    state_.recorder->SessionBegun("ttyUSB0", "");
  }
  records::UnitRecord Ended() {
    state_.recorder->SessionEnded(records::SessionEnd::Stop);
    return written_.value_or(records::UnitRecord{});
  }

  SessionState state_;
  ReaderRecording recording_{state_};
  std::optional<records::UnitRecord> written_;
};

TEST_F(ReaderRecordingTest, FirmwareTextComesFromTheAnswerToItsQuery) {
  const struct {
    const char* legend;
    std::vector<std::string> reads;  // complete lines, as the reader hands them over
    const char* firmware;
  } cases[] = {
      {"echo, text and OK in one read", {"qz+fwv\r\r\nFW:QZ381 V2.05 261001\r\n\r\nOK\r\n"}, "FW:QZ381 V2.05 261001"},
      {"the text in the read after the echo", {"qz+fwv\r\r\n", "FW:QZ381 V2.05 261001\r\n", "\r\nOK\r\n"},
       "FW:QZ381 V2.05 261001"},
      {"at most 21 characters from its 'F'", {"qz+fwv\r\r\nv FW:QZ381 V2.05 261001 beta\r\n"}, "FW:QZ381 V2.05 261001"},
      {"NMEA without the query: an F in a checksum is no firmware",
       {"$GPGSA,A,3,01,12,15,07,,,,,,,,,1.62,1.31,0.95*0F\r\n"}, ""},
      {"an answer without the text", {"qz+fwv\r\r\n", "\r\n", "OK\r\n", "$GPRMC,0F*1F\r\n", "Fix\r\n"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    state_.recorder->SessionBegun("ttyUSB0", "");
    ReaderRecording recording(state_);
    for (const std::string& read : c.reads) recording.LinesReceived(read);
    EXPECT_EQ(Ended().firmwareVersion, c.firmware);
  }
}

TEST_F(ReaderRecordingTest, ReceiverKindAsItChanges) {
  for (std::int32_t kind : {RECEIVER_MTK, RECEIVER_UNKNOWN, RECEIVER_SIRF, RECEIVER_SIRF}) {
    state_.receiverType = kind;
    recording_.ReadHandled();
  }
  EXPECT_EQ(Ended().receiverKind, "SiRF") << "the latest kind seen; GPS off in between forgets none";
}

TEST(FixObservation, TakesWhatThePanelShows) {
  auto slot = [](const char* prn, int snr, bool used) {
    SATELLITE_SLOT s{};
    std::strcpy(s.prn, prn);
    s.snr = snr;
    s.used = used;
    return s;
  };
  GPS_STATUS fixed{};
  fixed.satsInView = 5;
  fixed.sats[0] = slot("1", 45, true);
  fixed.sats[1] = slot("12", 38, true);
  fixed.sats[2] = slot("15", 33, true);
  fixed.sats[3] = slot("7", 30, false);
  fixed.sats[4] = slot("30", 0, false);
  fixed.sats[5] = slot("9", 50, true);  // beyond the satellites in view: a slot of an older cycle
  fixed.gsaValid = true;
  std::strcpy(fixed.fixText, "3D");
  fixed.ttffKnown = true;
  std::strcpy(fixed.ttffText, "12 Sec");
  GPS_STATUS twoD = fixed;
  std::strcpy(twoD.fixText, "2D");
  GPS_STATUS noGsa = fixed;
  noGsa.gsaValid = false;
  noGsa.ttffKnown = false;

  const struct {
    const char* legend;
    GPS_STATUS status;
    std::optional<int> ttff;
    records::FixKind fix;
    int used;
    int snr;
  } cases[] = {
      {"a 3D fix with its time to first fix", fixed, 12, records::FixKind::ThreeD, 3, 45},
      {"a 2D fix", twoD, 12, records::FixKind::TwoD, 3, 45},
      {"no $GPGSA yet: no fix, none used; the SNR of those in view", noGsa, std::nullopt, records::FixKind::None, 0,
       45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    const records::FixObservation seen = FixObservationOf(c.status);
    EXPECT_EQ(seen.ttffSeconds, c.ttff);
    EXPECT_EQ(seen.fix, c.fix);
    EXPECT_EQ(seen.satellitesUsed, c.used);
    EXPECT_EQ(seen.highestSnr, c.snr);
  }
}

}  // namespace
