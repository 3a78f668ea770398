/*
 * Feeds a session's events to a recording and looks at the unit record that comes out, and
 * separately turns GPS status snapshots into fix observations. The fixture starts a session and
 * answers for the device in its constructor; a test adds its events, then calls Ended(), which
 * closes the session and returns the last record the recorder handed over. The second test needs
 * no session: it runs a table of statuses, each a variation of one 3D fix, through a single
 * function.
 */
#include "records/session_recording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "gps/line_dispatch.h"

namespace {

// A session's recording as the session tells it; the record once the session ended.
class SessionRecordingTest : public testing::Test {
 protected:
  SessionRecordingTest() {
    recording_.SessionStarted({"ttyUSB0", ""});
    recording_.DeviceAnswered({true, "", "", "SIEMENS\r\nMC55i"});
  }
  records::UnitRecord Ended() {
    recording_.SessionEnded(session::EndReason::User);
    // If the recorder handed over nothing, an empty record comes back, so the test fails on its
    // comparison instead of throwing.
    return written_.value_or(records::UnitRecord{});
  }

  std::optional<records::UnitRecord> written_;
  // Declared after written_, which the recorder's callback fills, so written_ exists before the
  // recording and outlives it.
  records::SessionRecording recording_{
      std::make_shared<records::Recorder>(records::Station{"bench-1", ""},
                                          [this](const records::UnitRecord& r) { written_ = r; }),
      nullptr, nullptr};
};

TEST_F(SessionRecordingTest, ReceiverKindAsItChanges) {
  // The unknown kind stands between two known ones: it must not erase what was seen, while SiRF
  // must still replace MTK.
  for (std::int32_t kind : {gps::RECEIVER_MTK, gps::RECEIVER_UNKNOWN, gps::RECEIVER_SIRF}) recording_.ReceiverSeen(kind);
  EXPECT_EQ(Ended().receiverKind, "SiRF") << "the latest kind seen; GPS off in between forgets none";
}

TEST(FixObservation, TakesWhatThePanelShows) {
  auto slot = [](const char* prn, int snr, bool used) {
    gps::SATELLITE_SLOT s{};
    std::strcpy(s.prn, prn);
    s.snr = snr;
    s.used = used;
    return s;
  };
  gps::GPS_STATUS fixed{};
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
  gps::GPS_STATUS twoD = fixed;
  std::strcpy(twoD.fixText, "2D");
  gps::GPS_STATUS noGsa = fixed;
  noGsa.gsaValid = false;
  // The slots stay marked as used, so the expected count of 0 shows that the marks do not count
  // without a valid GSA.
  noGsa.ttffKnown = false;

  const struct {
    const char* legend;
    gps::GPS_STATUS status;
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
    const records::FixObservation seen = records::FixObservationOf(c.status);
    EXPECT_EQ(seen.ttffSeconds, c.ttff);
    EXPECT_EQ(seen.fix, c.fix);
    EXPECT_EQ(seen.satellitesUsed, c.used);
    EXPECT_EQ(seen.highestSnr, c.snr);
  }
}

}  // namespace
