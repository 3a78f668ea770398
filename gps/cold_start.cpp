#include "gps/cold_start.h"

#include "gps/line_dispatch.h"
#include "gps/sentence_signal.h"
#include "serial/com_port.h"

namespace gps {

namespace {

constexpr char kPassThrough[] = "qz+EPO\r";
constexpr char kMtkColdRestart[] = "$PMTK103*30\r\n";
constexpr char kMtkTestPacket[] = "$PMTK000*32\r\n";
constexpr char kMtkQueryRelease[] = "$PMTK605*31\r\n";
constexpr char kSirfColdStart[] = "$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n";
constexpr std::uint32_t kTrackerSpeed = 115200;

class Sequence {
 public:
  Sequence(IColdStartHost& host, platform::PortHandle port, const ColdStartTiming& timing)
      : host_(host), port_(std::move(port)), timing_(timing), startedOpen_(port_ && port_->IsOpen()) {}

  // False once the session has ended or closed the port the sequence started
  // on, or the port has gone away.
  bool GoesOn() const {
    return host_.SessionEnded().Wait(0) == platform::kWaitTimeout &&
           (!startedOpen_ || (port_->IsOpen() && !port_->IsLost()));
  }
  // Pauses; false, as soon as it happens, when the session ends meanwhile.
  bool Pause(std::uint32_t milliseconds) {
    return host_.SessionEnded().Wait(milliseconds) == platform::kWaitTimeout && GoesOn();
  }
  bool WaitForValidSentence() { return WaitForSentence(timing_.sentenceWait, &host_.SessionEnded()); }

  void Send(const char* text) {
    if (port_) port_->Write(text);
  }
  void SendThreeTimes(const char* text, std::uint32_t gap) {
    for (int i = 0; i < 3 && GoesOn(); ++i) {
      if (i > 0 && !Pause(gap)) return;
      Send(text);
    }
  }
  void ChangeSpeed(std::uint32_t speed) { serial::ChangeBaudRate(host_, port_, speed); }
  // The receiver's own speed; unknown receivers keep the current one.
  void ChangeToReceiverSpeed() {
    switch (host_.ReceiverType()) {
      case RECEIVER_MTK: ChangeSpeed(19200); break;
      case RECEIVER_SIRF: ChangeSpeed(4800); break;
      default: break;
    }
  }

  IColdStartHost& host_;
  const platform::PortHandle port_;
  const ColdStartTiming timing_;
  const bool startedOpen_;
};

}  // namespace

std::uint32_t GpsColdStartThread(std::shared_ptr<IColdStartHost> host, platform::PortHandle port,
                                 ColdStartTiming timing) {
  Sequence s(*host, std::move(port), timing);
  if (!s.Pause(timing.startPause)) return 1;
  if (s.startedOpen_) {
    s.SendThreeTimes(kPassThrough, timing.epoGap);
    if (!s.GoesOn()) return 1;
    s.ChangeToReceiverSpeed();
  }
  bool arrived = s.WaitForValidSentence();
  for (int retry = 0; !arrived && retry <= 3; ++retry) {
    if (!s.GoesOn()) return 1;
    s.ChangeSpeed(kTrackerSpeed);
    if (!s.Pause(timing.afterTrackerSpeed)) return 1;
    s.SendThreeTimes(kPassThrough, timing.epoGap);
    if (!s.GoesOn()) return 1;
    s.ChangeToReceiverSpeed();
    arrived = s.WaitForValidSentence();
  }
  if (!s.GoesOn()) return 1;
  switch (host->ReceiverType()) {
    case RECEIVER_MTK:
      s.Send(kMtkColdRestart);
      if (!s.Pause(timing.mtkColdToTest)) return 1;
      s.Send(kMtkTestPacket);
      if (!s.Pause(timing.mtkTestToQuery)) return 1;
      s.Send(kMtkQueryRelease);
      break;
    case RECEIVER_SIRF:
      s.SendThreeTimes(kSirfColdStart, timing.sirfGap);
      break;
    default:
      break;
  }
  if (!s.GoesOn()) return 1;
  host->RestartFirstFixTiming();
  host->EnableColdStartButton();
  return 1;
}

}  // namespace gps
