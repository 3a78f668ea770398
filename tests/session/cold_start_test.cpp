#include <chrono>

#include <atomic>

#include "gps/cold_start.h"
#include "gps/line_dispatch.h"
#include "platform/thread.h"
#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "sim/nmea_capture.h"
#include "tests/session/session_fixture.h"
#include "tests/support/qt_test_env.h"

namespace {

using Seconds = std::chrono::duration<double>;

class ColdStartTest : public SessionTest {
 protected:
  // Starts a session, lets the receiver show its kind, then presses "GPS  ColdStart".
  void StartAndPressColdStart(sim::TrackerOptions options, std::int32_t expectedKind) {
    Open(options, false);
    StartSession();
    Click(res::IDC_BTN_GPS_ON);
    if (expectedKind != gps::RECEIVER_UNKNOWN)
      ASSERT_TRUE(WaitUntil([&] { return Session().m_receiverType == expectedKind; }, 5000));
    else
      platform::Sleep(1500);  // what the receiver says does not show its kind
    pressed_ = sim::Clock::now();
    Click(res::IDC_BTN_COLD_START);
    EXPECT_FALSE(Enabled(res::IDC_BTN_COLD_START)) << "disabled while the sequence runs";
  }
  // The button is enabled again; then the tracker is given the time to read
  // the last command, written just before.
  bool SequenceEnds(int milliseconds) {
    if (!WaitUntil([&] { return Enabled(res::IDC_BTN_COLD_START); }, milliseconds)) return false;
    std::size_t seen = tracker_->ToolWrites().size();
    for (int quiet = 0; quiet < 20; ++quiet) {
      platform::Sleep(10);
      const std::size_t now = tracker_->ToolWrites().size();
      if (now != seen) quiet = 0;
      seen = now;
    }
    return true;
  }
  // Seconds after the press at which the tool wrote the text; with a speed,
  // only where it went out at that speed.
  std::vector<double> WrittenAt(const std::string& text, std::uint32_t speed = 0) const {
    std::vector<double> at;
    for (const auto& w : tracker_->ToolWrites()) {
      if (w.at < pressed_ || (speed != 0 && w.toolSpeed != speed)) continue;
      for (std::size_t pos = w.bytes.find(text); pos != std::string::npos; pos = w.bytes.find(text, pos + 1))
        at.push_back(Seconds(w.at - pressed_).count());
    }
    return at;
  }
  static void ExpectGaps(const std::vector<double>& at, double low, double high, const char* what) {
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], low) << what << " " << i;
      EXPECT_LE(at[i] - at[i - 1], high) << what << " " << i;
    }
  }

  sim::Clock::time_point pressed_;
};

TEST_F(ColdStartTest, MediaTekReceiver) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::MediaTek;
  StartAndPressColdStart(options, gps::RECEIVER_MTK);
  ASSERT_TRUE(SequenceEnds(10000)) << Log().toStdString();

  EXPECT_TRUE(WrittenAt("qz+gpsoff\r").empty()) << "a known receiver: the sequence starts at once";
  const std::vector<double> epo = WrittenAt("qz+EPO\r", 115200);
  ASSERT_EQ(epo.size(), 3u) << "the speed change right after the third loses none of it, all at the tracker's speed";
  EXPECT_GE(epo[0], 2.9);
  EXPECT_LT(epo[0], 4.0);
  ExpectGaps(epo, 0.15, 0.6, "qz+EPO");
  EXPECT_TRUE(Log().contains("Change BaudRate ---> 19200\n"));
  EXPECT_FALSE(Log().contains("Change BaudRate ---> 115200")) << "sentences came at once: no retry";

  const auto cold = WrittenAt("$PMTK103*30\r\n", 19200), test = WrittenAt("$PMTK000*32\r\n", 19200),
             query = WrittenAt("$PMTK605*31\r\n", 19200);
  ASSERT_EQ(cold.size(), 1u);
  ASSERT_EQ(test.size(), 1u);
  ASSERT_EQ(query.size(), 1u);
  EXPECT_GE(test[0] - cold[0], 0.9);
  EXPECT_GE(query[0] - test[0], 0.25);
  EXPECT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_GPS_VERSION2).startsWith("AXN"); }, 3000))
      << Text(res::IDC_EDIT_GPS_VERSION2).toStdString();
  EXPECT_EQ(tracker_->ToolLineSpeed(), 19200u) << "the port stays at the receiver's speed";
  EXPECT_GE(tracker_->State().gpsColdStarts, 1);
  EXPECT_FALSE(Session().m_gps.Snapshot().ttffKnown) << "a new time to first fix is measured";
}

TEST_F(ColdStartTest, SirfReceiver) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::Sirf;
  StartAndPressColdStart(options, gps::RECEIVER_SIRF);
  ASSERT_TRUE(SequenceEnds(10000)) << Log().toStdString();
  EXPECT_TRUE(Log().contains("Change BaudRate ---> 4800\n"));
  const auto sirf = WrittenAt("$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n", 4800);
  ASSERT_EQ(sirf.size(), 3u);
  ExpectGaps(sirf, 0.07, 0.5, "$PSRF104");
  EXPECT_EQ(tracker_->ToolLineSpeed(), 4800u);
  EXPECT_GE(tracker_->State().gpsColdStarts, 1);
}

TEST_F(ColdStartTest, NothingArrivingRetriesFourTimesAndSendsNoReceiverCommand) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::MediaTek;
  ASSERT_TRUE(sim::ReadNmeaCapture(QZ_SOURCE_DIR "/tests/data/nmea/bt-q818.log", &options.gps.capture));
  StartAndPressColdStart(options, gps::RECEIVER_UNKNOWN);  // a capture without "$PMTK": the kind stays unknown
  // No kind seen yet: the receiver is switched off and on before the sequence starts.
  ASSERT_TRUE(WaitUntil([&] { return !WrittenAt("qz+gpson\r").empty(); }, 3000)) << "the tracker has read it";
  const auto off = WrittenAt("qz+gpsoff\r"), on = WrittenAt("qz+gpson\r");
  ASSERT_EQ(off.size(), 3u);
  ExpectGaps(off, 0.15, 0.6, "qz+gpsoff");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_GE(on[0] - off[2], 0.07);
  EXPECT_LT(on[0] - off[2], 0.6);
  ASSERT_FALSE(SequenceEnds(19000)) << "still retrying";
  ASSERT_TRUE(SequenceEnds(8000));
  const double took = Seconds(sim::Clock::now() - pressed_).count();
  EXPECT_GE(took, 20.4);
  EXPECT_LT(took, 27.0);
  EXPECT_EQ(Log().count("Change BaudRate ---> 115200"), 4);
  EXPECT_EQ(Log().count("Change BaudRate"), 4) << "no receiver speed for an unknown receiver";
  EXPECT_TRUE(WrittenAt("$PMTK").empty());
  EXPECT_TRUE(WrittenAt("$PSRF").empty());
  EXPECT_EQ(WrittenAt("qz+EPO\r").size(), 15u) << "three on the first attempt and on each retry";
  EXPECT_GT(WrittenAt("qz+EPO\r").front(), on[0]);
}

TEST_F(ColdStartTest, KindLearntDuringTheRetriesDecidesTheRest) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::Sirf;
  ASSERT_TRUE(sim::ReadNmeaCapture(QZ_SOURCE_DIR "/tests/data/nmea/blumax-gps009.log", &options.gps.capture));
  StartAndPressColdStart(options, gps::RECEIVER_UNKNOWN);  // its banner has no "Version:", so the kind is unknown
  ASSERT_TRUE(LogHas("Change BaudRate ---> 115200", 10000)) << "the first wait timed out";
  Session().m_receiverType = gps::RECEIVER_SIRF;  // as if a banner had come in now
  ASSERT_TRUE(SequenceEnds(10000));
  EXPECT_EQ(Log().count("Change BaudRate ---> 115200"), 1) << "the sentences came at the SiRF speed";
  EXPECT_TRUE(Log().contains("Change BaudRate ---> 4800"));
  EXPECT_EQ(WrittenAt("$PSRF104").size(), 3u);
}

TEST_F(ColdStartTest, StopDuringTheSequenceEndsItWithoutAnotherWrite) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::MediaTek;
  StartAndPressColdStart(options, gps::RECEIVER_MTK);
  platform::Sleep(1000);
  Click(res::IDC_BTN_START);  // Stop, during the start pause
  platform::Sleep(3500);
  EXPECT_TRUE(WrittenAt("qz+EPO").empty());
  EXPECT_FALSE(Enabled(res::IDC_BTN_COLD_START)) << "the button follows the session";
  EXPECT_FALSE(Log().contains("Change BaudRate"));
}

// The sequence on its own, as it runs while the paused reader does not end
// the session when the cable is pulled.
TEST(ColdStartSequence, EndsAtItsNextStepOnceThePortIsLost) {
  struct Host : gps::IColdStartHost {
    void AppendLog(const char* text, int length, platform::COLORREF) override { logs.emplace_back(text, length); }
    std::int32_t ReceiverType() override { return gps::RECEIVER_MTK; }
    void RestartFirstFixTiming() override { ++restarts; }
    void EnableColdStartButton() override { ++enables; }
    platform::Event& SessionEnded() override { return ended; }  // never: only the port goes
    platform::Event ended{platform::Event::Kind::ManualReset};
    std::vector<std::string> logs;
    std::atomic<int> restarts{0}, enables{0};
  };
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  platform::PortHandle port = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  auto host = std::make_shared<Host>();
  gps::ColdStartTiming timing;
  timing.startPause = 300;
  timing.sentenceWait = 300;  // a sequence that went on would take seconds more
  auto sequence = platform::WorkerThread::Start([&] { return gps::GpsColdStartThread(host, port, timing); });
  platform::Sleep(100);
  tracker.Unplug();
  ASSERT_TRUE(sequence->Wait(1500)) << "it ends after the start pause";
  EXPECT_TRUE(host->logs.empty()) << "no speed change";
  EXPECT_EQ(host->restarts, 0);
  EXPECT_EQ(host->enables, 0) << "the button is left to the session";
}

}  // namespace
