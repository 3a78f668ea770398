#include "sim/gps_receiver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gps/line_dispatch.h"
#include "gps/receive_buffer.h"
#include "serial/com_port.h"
#include "sim/nmea_capture.h"
#include "sim/sim_tracker.h"
#include "tests/gps/recording_sink.h"
#include "tests/gps/nmea_lines.h"
#include "tests/support/recording_log.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTestPeriod = 100ms;

// The tool's side of the line: reads the port and hands everything to the
// line dispatch, keeping the unfinished tail as the session reader does.
class Listener {
 public:
  Listener() : dispatcher_(dialog, gps, receiverType) {
    gps::g_keyIntCount = 0;  // as the session reader does when it starts
    gps::g_vibrationCount = 0;
    dispatcher_.SetParsedListener([this](std::string_view name) {
      const gps::GPS_STATUS s = gps.Snapshot();
      parsed.push_back({std::string(name), s.rmcValid, s.fixText});
    });
  }

  // Reads until the condition holds or the time is up; true when it held.
  bool ListenUntil(platform::PortHandle& port, const std::function<bool()>& condition, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ReadOnce(port);
    }
    return true;
  }
  void ListenFor(platform::PortHandle& port, int milliseconds) {
    ListenUntil(port, [] { return false; }, milliseconds);
  }
  bool Heard(std::string_view text) const { return heard.find(text) != std::string::npos; }

  struct Parsed {
    std::string sentence;
    bool rmcValid;
    std::string fix;
  };
  RecordingSink dialog;
  gps::SharedGpsStatus gps;
  std::atomic<std::int32_t> receiverType{gps::RECEIVER_UNKNOWN};
  std::vector<Parsed> parsed;
  std::string heard;

 private:
  void ReadOnce(platform::PortHandle& port) {
    char bytes[gps::ReceiveBuffer::kSize];
    port->WaitReadable(20);
    const long n = port->Read(bytes, sizeof bytes);
    if (n <= 0) return;
    heard.append(bytes, static_cast<std::size_t>(n));
    buffer_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), gps::DispatchTo(dispatcher_));
  }

  gps::LineDispatcher dispatcher_;
  gps::ReceiveBuffer buffer_;
};

class GpsReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTimeZone("UTC0"); }

  void Start(sim::GpsOptions gps) {
    gps.period = kTestPeriod;
    sim::TrackerOptions options;
    options.gps = std::move(gps);
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->Start());
    port_ = serial::OpenComPort(tracker_->DevicePath().c_str(), 115200);
    ASSERT_TRUE(port_);
  }
  void SwitchGpsOn() {
    port_->Write("qz+gpson\r");
    ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.Heard("$GPRMC"); }, 2000));
  }
  bool Fixed() {
    const gps::GPS_STATUS s = listener_.gps.Snapshot();
    return s.rmcValid && s.gsvValid && s.ttffKnown;
  }
  // Counts the $GPRMC lines heard from `from` on before the first with a fix.
  int RmcWithoutFixFrom(std::size_t from) const {
    int count = 0;
    for (std::size_t at = listener_.heard.find("$GPRMC,", from); at != std::string::npos;
         at = listener_.heard.find("$GPRMC,", at + 1)) {
      if (listener_.heard.compare(at + 17, 3, ",A,") == 0) return count;
      ++count;
    }
    return -1;
  }

  std::unique_ptr<sim::SimTracker> tracker_;
  platform::PortHandle port_;
  Listener listener_;
};

TEST_F(GpsReceiverTest, MediaTekOutputDecodesToItsScenario) {
  Start({});
  SwitchGpsOn();
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return Fixed(); }, 3000));
  EXPECT_EQ(listener_.receiverType, gps::RECEIVER_MTK);
  EXPECT_TRUE(listener_.Heard("qz+gpson\r\r\nOK\r\n$PMTK011,MTKGPS*08\r\n$PMTK010,001*2E\r\n"));
  for (const RecordingSink::Log& log : listener_.dialog.logs) {
    if (log.text.starts_with("$")) {
      EXPECT_EQ(log.colour, platform::kBlue) << log.text;
    }
  }

  ASSERT_FALSE(listener_.parsed.empty());
  EXPECT_EQ(listener_.parsed[0].sentence, "GPRMC");
  EXPECT_FALSE(listener_.parsed[0].rmcValid) << "no position before the fix";
  EXPECT_EQ(listener_.parsed[1].fix, "No Fix");
  EXPECT_EQ(RmcWithoutFixFrom(0), 3) << "three seconds to the first fix";

  const gps::GPS_STATUS s = listener_.gps.Snapshot();
  EXPECT_STREQ(s.dateText, "2008/10/09");
  EXPECT_STREQ(s.timeText, "08:36:02") << "fourth output second";
  EXPECT_STREQ(s.latText, "25`03.6319'");
  EXPECT_STREQ(s.latHemisphere, "N");
  EXPECT_STREQ(s.lonText, "121`35.5133'");
  EXPECT_STREQ(s.lonHemisphere, "E");
  EXPECT_STREQ(s.speedText, "22 Km/hr");
  EXPECT_STREQ(s.courseText, "77.52");
  EXPECT_STREQ(s.fixText, "3D");
  EXPECT_STREQ(s.pdopText, "1.62");
  EXPECT_STREQ(s.hdopText, "1.31");
  EXPECT_EQ(s.satsInView, 6);
  struct Slot {
    const char* prn;
    int x, y, snr;
    bool used;
  } expected[] = {{"01", 93, 116, 45, true},  {"12", 115, 93, 38, true}, {"15", 156, 116, 33, true},
                  {"07", 93, 178, 30, true},  {"22", 30, 116, 25, false}, {"30", 0, 0, 0, false}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(s.sats[i].prn, expected[i].prn) << i;
    if (i < 5) {  // the last one's position is no round figure
      EXPECT_EQ(s.sats[i].x, expected[i].x) << i;
      EXPECT_EQ(s.sats[i].y, expected[i].y) << i;
    }
    EXPECT_EQ(s.sats[i].snr, expected[i].snr) << i;
    EXPECT_EQ(s.sats[i].used, expected[i].used) << i;
  }
}

TEST_F(GpsReceiverTest, GpsOffStopsTheOutput) {
  Start({});
  SwitchGpsOn();
  port_->Write("qz+gpsoff\r");
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.Heard("qz+gpsoff\r\r\nOK\r\n"); }, 2000));
  listener_.ListenFor(port_, 50);
  const std::size_t before = listener_.heard.size();
  listener_.ListenFor(port_, 5 * 100);
  EXPECT_EQ(listener_.heard.size(), before) << listener_.heard.substr(before);
}

TEST_F(GpsReceiverTest, SirfBannersNameTheReceiverAndFillTheVersionBoxes) {
  sim::GpsOptions gps;
  gps.kind = sim::GpsKind::Sirf;
  Start(gps);
  SwitchGpsOn();
  EXPECT_EQ(listener_.receiverType, gps::RECEIVER_SIRF);
  EXPECT_EQ(listener_.dialog.Box(kBoxGpsVersion), "GSW3.5.0_3.5.00.00-SDK-3EP2.01");
  EXPECT_EQ(listener_.dialog.Box(kBoxGpsVersion2), "F-GPS-03-0701301");
  EXPECT_TRUE(listener_.ListenUntil(port_, [&] { return Fixed(); }, 3000));
}

TEST_F(GpsReceiverTest, TrackerReportsAreCounted) {
  Start({});
  tracker_->SendKeyReport();
  tracker_->SendVibrationReport();
  EXPECT_TRUE(listener_.ListenUntil(
      port_, [&] { return listener_.dialog.Box(kBoxKeyCount) == "1" && listener_.dialog.Box(kBoxVibrationCount) == "1"; },
      2000));
}

TEST_F(GpsReceiverTest, CaptureIsPlayedAsTheReceiverOutput) {
  sim::GpsOptions gps;
  ASSERT_TRUE(sim::ReadNmeaCapture(std::string(QZ_NMEA_CAPTURES) + "/blumax-gps009.log", &gps.capture));
  ASSERT_EQ(gps.capture[0], "$PSRFTXTVersion GSW3.2.2_3.1.00.12-SDK003P1.01a *78\r\n") << "comments skipped, CR LF";
  std::string whole;
  for (const std::string& line : gps.capture) whole += line;
  Start(gps);
  port_->Write("qz+gpson\r");
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.heard.size() > whole.size() + 20; }, 5000));
  EXPECT_EQ(listener_.heard.substr(listener_.heard.find("OK\r\n") + 4, whole.size()), whole);

  std::vector<std::string> none;
  EXPECT_FALSE(sim::ReadNmeaCapture("/nonexistent/capture.log", &none));
}

struct PassThroughCase {
  const char* legend;
  sim::GpsKind kind;
  std::uint32_t speed;
  const char* coldStart;
  const char* restartText;  // what the receiver says when it starts again
};
void PrintTo(const PassThroughCase& c, std::ostream* os) { *os << c.legend; }

class PassThroughTest : public GpsReceiverTest, public ::testing::WithParamInterface<PassThroughCase> {
 protected:
  // "qz+EPO": the tracker answers at its own speed, then the line speaks as
  // the receiver at the receiver's speed, garbage until the tool follows.
  void EnterPassThrough(std::uint32_t speed) {
    port_->Write("qz+EPO\r");
    ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.Heard("qz+EPO\r\r\nOK\r\n"); }, 2000));
    EXPECT_TRUE(tracker_->State().passThrough);
    const std::size_t before = listener_.heard.size();
    listener_.ListenFor(port_, 300);
    const std::string garbage = listener_.heard.substr(before);
    EXPECT_FALSE(garbage.empty());
    for (unsigned char c : garbage) ASSERT_GE(c, 0x80) << "nothing readable at the wrong speed";

    RecordingLog log;
    ASSERT_TRUE(ChangeBaudRate(log, port_, speed));
    const std::size_t logged = listener_.dialog.logs.size();
    ASSERT_TRUE(listener_.ListenUntil(
        port_,
        [&] {
          for (std::size_t i = logged; i < listener_.dialog.logs.size(); ++i) {
            if (listener_.dialog.logs[i].colour == platform::kBlue) return true;
          }
          return false;
        },
        2000))
        << "valid sentences at the receiver's speed";
  }
};

TEST_P(PassThroughTest, ReceiverSpeaksAtItsOwnSpeedAndColdStarts) {
  const PassThroughCase& c = GetParam();
  sim::GpsOptions gps;
  gps.kind = c.kind;
  Start(gps);
  SwitchGpsOn();
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return Fixed(); }, 3000));
  EnterPassThrough(c.speed);

  const std::size_t from = listener_.heard.size();
  port_->Write(c.coldStart);
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.heard.find(c.restartText, from) != std::string::npos; },
                                    2000));
  EXPECT_EQ(tracker_->State().gpsColdStarts, 1);
  const std::size_t restart = listener_.heard.find(c.restartText, from);
  ASSERT_TRUE(listener_.ListenUntil(port_, [&] { return RmcWithoutFixFrom(restart) >= 0; }, 3000));
  EXPECT_EQ(RmcWithoutFixFrom(restart), 3) << "fix lost, found again after the time to first fix";
  EXPECT_NE(tracker_->Received().find(c.coldStart), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Receivers, PassThroughTest,
                         ::testing::Values(PassThroughCase{"MediaTek", sim::GpsKind::MediaTek, 19200,
                                                           "$PMTK103*30\r\n", "$PMTK010,001*2E\r\n"},
                                           PassThroughCase{"SiRF", sim::GpsKind::Sirf, 4800,
                                                           "$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n",
                                                           "$PSRFTXT,Version:"}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(PassThroughTest, MediaTekAnswersItsTestAndFirmwareQueries) {
  Start({});
  SwitchGpsOn();
  EnterPassThrough(19200);
  port_->Write("$PMTK000*32\r\n");
  EXPECT_TRUE(listener_.ListenUntil(port_, [&] { return listener_.Heard("$PMTK001,0,3*30\r\n"); }, 2000));
  port_->Write("$PMTK605*31\r\n");
  EXPECT_TRUE(listener_.ListenUntil(
      port_, [&] { return listener_.dialog.Box(kBoxGpsVersion2) == "AXN_1.30,0145,QZ381"; }, 2000));
  port_->Write("$PMTK605*00\r\n");  // bad checksum: no answer
  listener_.ListenFor(port_, 300);
  EXPECT_EQ(listener_.heard.find("$PMTK705"), listener_.heard.rfind("$PMTK705"));
  EXPECT_EQ(tracker_->State().gpsColdStarts, 0);
}

// Starts qzsim with the arguments; returns its pid, and the device path it printed.
pid_t StartQzsim(std::vector<std::string> args, std::string* printed) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    std::FILE* devnull = std::fopen("/dev/null", "w");
    dup2(fileno(devnull), STDERR_FILENO);
    close(out[0]);
    std::vector<char*> argv{const_cast<char*>("qzsim")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(QZ_BUILD_DIR "/qzsim", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::FILE* in = fdopen(out[0], "r");
  char line[256] = {};
  if (std::fgets(line, sizeof line, in) != nullptr) *printed = std::string(line, std::strcspn(line, "\n"));
  std::fclose(in);
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Qzsim, PlaysACaptureAndSendsReportsOnSignals) {
  const std::string capture = std::string(QZ_NMEA_CAPTURES) + "/bt-q818.log";
  std::string path;
  const pid_t pid = StartQzsim({"--gps", "sirf", "--nmea", capture}, &path);
  ASSERT_GT(pid, 0);
  platform::PortHandle port = serial::OpenComPort(path.c_str(), 115200);
  ASSERT_TRUE(port) << path;
  Listener listener;
  port->Write("qz+gpson\r");
  EXPECT_TRUE(listener.ListenUntil(
      port, [&] { return listener.Heard("$GPGSA,A,3,14,09,22,18,19,24,06,21,03,31,,,1.58,0.87,1.31*0D\r\n"); }, 3000));
  kill(pid, SIGUSR1);
  kill(pid, SIGUSR2);
  EXPECT_TRUE(listener.ListenUntil(
      port, [&] { return listener.dialog.Box(kBoxKeyCount) == "1" && listener.dialog.Box(kBoxVibrationCount) == "1"; },
      2000));
  port->Close();
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitCode(pid), 0);

  std::string none;
  EXPECT_EQ(ExitCode(StartQzsim({"--nmea", "/nonexistent/capture.log"}, &none)), 1);
  EXPECT_EQ(ExitCode(StartQzsim({"--gps", "garmin"}, &none)), 2);
}

}  // namespace
