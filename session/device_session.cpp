/*
 * Runs one tracker session: Start opens the port, checks for an answer, launches the reader and
 * asks for the IMEI, and Stop takes it all down again. Received bytes reach DispatchReceived on
 * the reader thread, and the dispatcher calls back into the private overrides near the end, which
 * pass the news to the observers through Tell. The IMEI stored there under imeiLock_ is what
 * CheckImei later compares labels with. Workers are steered through m_bRunning and m_ended, and a
 * reader that loses its port posts the Stop to the host's thread.
 */
#include "session/device_session.h"

#include <cstring>
#include <utility>

#include "platform/port_diagnosis.h"
#include "serial/com_port.h"
#include "serial/device_check.h"
#include "session/check_digit.h"
#include "session/session_readers.h"
#include "platform/tick.h"

namespace session {

namespace {

// Given to the host's wait for each worker in turn, so Stop's limits add up rather than being
// shared.
constexpr std::uint32_t kWorkerWaitMs = 60000;
constexpr char kCheckDigitWrong[] = "label check digit wrong: misread?";

// The running flag for the length of Start or Stop; neither runs again from
// within its own waits.
class Changing {
 public:
  // entered_ takes the flag's old value before the body sets it. A nested Changing therefore finds
  // true, reports not entered, and its destructor leaves the flag to the outer one.
  explicit Changing(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~Changing() {
    if (entered_) flag_ = false;
  }
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  const bool entered_;
};

}  // namespace

// m_gps and m_receiverType are declared before m_dispatch in the class, so they are already
// constructed when the dispatcher is given them; keep that order.
DeviceSession::DeviceSession(SessionHost host)
    : host_(std::move(host)), m_dispatch(*this, m_gps, m_receiverType) {}

// Tell walks this list without a lock, also on worker threads, so it must not grow once a session
// runs.
void DeviceSession::AddObserver(std::shared_ptr<ISessionObserver> observer) {
  observers_.push_back(std::move(observer));
}

void DeviceSession::AppendLog(const char* text, int length, platform::COLORREF colour) {
  if (text == nullptr) return;
  // A negative length counts as zero.
  const std::string_view line(text, static_cast<std::size_t>(length > 0 ? length : 0));
  Tell([&](ISessionObserver& o) { o.SessionLogged(line, colour); });
}

void DeviceSession::AppendLine(const std::string& text, platform::COLORREF colour) {
  const std::string line = text + "\r";
  AppendLog(line.c_str(), static_cast<int>(line.size()), colour);
}

// A failure, then the line that tells why.
void DeviceSession::Failed(const char* failure, const std::string& cause) {
  // The failure text brings its own carriage return, while the cause gets one from AppendLine.
  AppendLog(failure, static_cast<int>(std::strlen(failure)), platform::kRed);
  if (cause.empty()) return;
  AppendLine(cause, platform::kRed);
  // Observers get the failure without its line end: "Open COM port fail!!\r" is reported as "Open
  // COM port fail!!".
  std::string text(failure);
  while (!text.empty() && text.back() == '\r') text.pop_back();
  Tell([&](ISessionObserver& o) { o.ProblemReported(text, cause); });
}

// Boxes 1012 and 1011 emptied, in that order.
void DeviceSession::ClearReceiverVersions() {
  Tell([](ISessionObserver& o) {
    o.IdentitySeen(IdentityText::GpsVersion2, "");
    o.IdentitySeen(IdentityText::GpsVersion, "");
  });
}

bool DeviceSession::Start(const PortEntry& port) {
  const Changing changing(changing_);
  // A refused Start returns before anything is reset or told, so a running session keeps its
  // state.
  if (!changing.Entered() || m_hComPort) return false;
  serial::g_bSkipDeviceCheck = false;
  m_receiverType = gps::RECEIVER_UNKNOWN;
  {
    std::lock_guard guard(imeiLock_);
    imei_.clear();
  }
  m_imeiState = 0;
  Tell([&](ISessionObserver& o) { o.SessionStarted(port); });

  DeviceAnswer answer;
  m_hComPort = serial::OpenComPort(port.name.c_str(), 115200, &answer.cause);
  if (!m_hComPort) {
    answer.failure = "Open COM port fail!!";
    Failed("Open COM port fail!!\r", answer.cause);
    Tell([&](ISessionObserver& o) { o.DeviceAnswered(answer); });
    return false;
  }
  // Another program with the port open takes the tracker's answers.
  if (const std::string others = platform::AlsoOpenIn(m_hComPort->Path()); !others.empty()) AppendLine(others, platform::kRed);
  std::string reply;
  if (!serial::CheckForDevice(m_hComPort, host_.wait, &reply)) {
    answer.failure = "Device does not found!!";
    answer.cause = m_hComPort->IsLost() ? serial::kPortLostText : "";
    Failed("Device does not found!!\r", answer.cause);
    // A handle left set here would make the next Start refuse to run.
    m_hComPort->Close();
    m_hComPort = nullptr;
    Tell([&](ISessionObserver& o) { o.DeviceAnswered(answer); });
    return false;
  }
  static const char kFound[] = "Device found!!\r";
  AppendLog(kFound, sizeof kFound - 1, platform::kBlack);
  answer.found = true;
  answer.moduleIdentity = serial::ModuleIdentityOf(reply);
  Tell([&](ISessionObserver& o) { o.DeviceAnswered(answer); });
  // The event stays set after a Stop, and ReaderThread loops only while m_bRunning holds. Both
  // must be put right before the worker starts, or its pauses would not wait or it would return at
  // once.
  m_ended.Reset();
  m_bRunning = true;
  m_bReaderPaused = false;
  // The worker holds its own references to the session and the port, so it never reads m_hComPort,
  // which the host's thread reassigns.
  m_hReaderThread = platform::WorkerThread::Start(
      [self = shared_from_this(), port = m_hComPort] { return ReaderThread(*self, port); });
  // Sent once the reader is there to pick up the answer, which arrives in ImeiCaptured.
  m_hComPort->Write("at+gsn\r");
  // Unless the tracker itself is on the scanner's port.
  if (!scannerPortName_.empty() && port.name != scannerPortName_) OpenScannerPort();
  return true;
}

void DeviceSession::OpenScannerPort() {
  std::string whyNot;
  // A scanner port that fails to open is logged but does not fail Start; the session runs without
  // scanned labels.
  m_hScannerPort = serial::OpenComPort(scannerPortName_.c_str(), 9600, &whyNot);
  if (!m_hScannerPort) {
    Failed(("Open " + scannerPortName_ + " port fail!!\r").c_str(), whyNot);
    return;
  }
  m_hScannerThread = platform::WorkerThread::Start(
      [self = shared_from_this(), port = m_hScannerPort] { return ScannerReaderThread(*self, port); });
}

void DeviceSession::Stop(EndReason reason) {
  const Changing changing(changing_);
  if (!changing.Entered() || !m_hComPort) return;
  serial::g_bSkipDeviceCheck = false;
  m_receiverType = gps::RECEIVER_UNKNOWN;
  ClearReceiverVersions();
  // Cleared before the event is set, so a worker woken by it finds the session over when it tests
  // its loop condition.
  m_bRunning = false;
  m_ended.Set();  // the workers' pauses end now
  if (m_hReaderThread) {
    host_.wait(*m_hReaderThread, kWorkerWaitMs);
    m_hReaderThread = nullptr;
  }
  // Closed only after the wait for the reader, which uses this port.
  m_hComPort->Close();
  m_hComPort = nullptr;
  if (m_hScannerPort) {
    if (m_hScannerThread) {
      host_.wait(*m_hScannerThread, kWorkerWaitMs);
      m_hScannerThread = nullptr;
    }
    m_hScannerPort->Close();
    m_hScannerPort = nullptr;
  }
  // A cold start still running ends with the session and is waited for, so
  // no worker of the session outlives it.
  if (m_hColdStartThread) {
    host_.wait(*m_hColdStartThread, kWorkerWaitMs);
    m_hColdStartThread = nullptr;
  }
  // changing_ is still set here, so a Start called directly from SessionEnded is refused.
  Tell([&](ISessionObserver& o) { o.SessionEnded(reason); });
}

void DeviceSession::EndLostSession(const platform::PortHandle& port) {
  // The weak pointer keeps a waiting call from prolonging the session's life, and the captured
  // port tells whether it is still the one that was lost.
  host_.post([weak = weak_from_this(), port] {
    const std::shared_ptr<DeviceSession> self = weak.lock();
    // Unless the session has ended or moved to another port meanwhile.
    if (self && !self->changing_ && self->m_hComPort == port && self->m_hReaderThread) {
      self->Stop(EndReason::PortLost);
    }
  });
}

LabelComparison DeviceSession::CheckImei(const char* text) {
  LabelComparison compared;
  std::string& label = compared.label;
  // The order of the two loops matters: "123\r\n" becomes "123", but "123\n\r" keeps its LF.
  label = text != nullptr ? text : "";
  while (!label.empty() && label.back() == '\n') label.pop_back();
  while (!label.empty() && label.back() == '\r') label.pop_back();
  compared.imei = Imei();
  // Two empty texts are no match: a tracker whose IMEI was never read must not pass.
  compared.matched = !label.empty() && label == compared.imei;
  // Independent of the match: equal texts with the same wrong digit are CORRECT and still get the
  // warning.
  compared.checkDigitWrong = CheckDigitWrong(label) || CheckDigitWrong(compared.imei);
  m_imeiState = compared.matched ? 1 : 2;
  Tell([&](ISessionObserver& o) { o.LabelCompared(compared); });
  if (compared.matched) {
    static const char kCorrect[] = "CORRECT !!!\r\n";
    AppendLog(kCorrect, sizeof kCorrect - 1, platform::kBlue);
  } else {
    static const char kError[] = "ERROR !!!\r\n";
    AppendLog(kError, sizeof kError - 1, platform::kRed);
  }
  if (compared.checkDigitWrong) AppendLine(kCheckDigitWrong, platform::kRed);
  return compared;
}

LabelComparison DeviceSession::CheckTypedLabel(const std::string& text) {
  AppendLog(kGetImeiText, sizeof kGetImeiText - 1, platform::kGreen);
  AppendLog(text.c_str(), static_cast<int>(text.size()), platform::kGreen);
  return CheckImei(text.c_str());
}

std::string DeviceSession::Imei() const {
  std::lock_guard guard(imeiLock_);
  return imei_;
}

void DeviceSession::FirmwareSeen(const std::string& text) {
  // An empty text would tell observers to clear what they show, so it is not passed on.
  if (!text.empty()) Tell([&](ISessionObserver& o) { o.IdentitySeen(IdentityText::Firmware, text); });
}

void DeviceSession::SendTestCommand(const char* command) {
  if (m_hComPort) m_hComPort->Write(command);
}

void DeviceSession::GpsOn() {
  if (m_hComPort) m_gps.RestartFirstFixTiming();
  SendTestCommand("qz+gpson\r");
}

void DeviceSession::GpsOff() {
  if (m_hComPort) {
    m_hComPort->Write("qz+gpsoff\r");
    // Blocks the calling thread, 400 ms in all for the two pauses.
    platform::Sleep(200);
    m_hComPort->Write("qz+gpsoff\r");
    platform::Sleep(200);
    m_hComPort->Write("qz+gpsoff\r");
  }
  ClearReceiverVersions();
  // Reading and resetting in one step means observers hear of the change only if a kind was known.
  if (m_receiverType.exchange(gps::RECEIVER_UNKNOWN) != gps::RECEIVER_UNKNOWN) {
    Tell([](ISessionObserver& o) { o.ReceiverSeen(gps::RECEIVER_UNKNOWN); });
  }
}

void DeviceSession::ColdStart() {
  // One at a time: the button stays disabled until the sequence has finished.
  if (m_hColdStartThread && !m_hColdStartThread->HasEnded()) return;
  if (m_receiverType == gps::RECEIVER_UNKNOWN) {
    // Off and on again, so the receiver's start-up output shows its kind.
    GpsOff();
    platform::Sleep(100);
    GpsOn();
  }
  // Told before the worker starts, so Finished cannot overtake it.
  Tell([](ISessionObserver& o) { o.ColdStartStepped(ColdStartStep::Began); });
  // Shares ownership of the session while pointing at its private base, so the worker keeps the
  // whole session alive.
  const std::shared_ptr<gps::IColdStartHost> host(shared_from_this(), static_cast<gps::IColdStartHost*>(this));
  m_hColdStartThread =
      platform::WorkerThread::Start([host, port = m_hComPort] { return gps::GpsColdStartThread(host, port); });
}

void DeviceSession::QueryMtkReceiver() {
  if (!m_hComPort) return;
  // The two hex digits after the asterisk are the XOR of the characters between $ and *: "PMTK"
  // gives 02, and "000" adds 30, making 32.
  m_hComPort->Write("$PMTK000*32\r\n");
  platform::Sleep(100);
  m_hComPort->Write("$PMTK605*31\r\n");
}

unsigned DeviceSession::DispatchReceived(const char* buffer, unsigned length) {
  const std::string_view text(buffer, length);
  // Passes on complete lines only: "ab\ncd" yields "ab\n", and without a LF npos + 1 wraps to 0,
  // giving an empty text.
  if (std::optional<std::string> firmware = firmwareAnswer_.LinesReceived(text.substr(0, text.rfind('\n') + 1))) {
    FirmwareSeen(*firmware);
  }
  return m_dispatch.DispatchReceived(buffer, length);
}

void DeviceSession::ReceiverVersionShown(gps::ReceiverVersion which, const std::string& text) {
  const IdentityText box = which == gps::ReceiverVersion::Version ? IdentityText::GpsVersion : IdentityText::GpsVersion2;
  Tell([&](ISessionObserver& o) { o.IdentitySeen(box, text); });
}

void DeviceSession::ImeiCaptured(const std::string& imei) {
  {
    // Released before observers are told, so one may call Imei() from ImeiRead without
    // deadlocking.
    std::lock_guard guard(imeiLock_);
    imei_ = imei;
  }
  Tell([&](ISessionObserver& o) { o.ImeiRead(imei); });
}

void DeviceSession::ReportsCounted(std::int32_t keys, std::int32_t vibrations) {
  Tell([&](ISessionObserver& o) { o.CountsChanged(keys, vibrations); });
}

void DeviceSession::ReceiverTypeChanged(std::int32_t receiverType) {
  Tell([&](ISessionObserver& o) { o.ReceiverSeen(receiverType); });
}

void DeviceSession::PanelChanged() {
  // One copy for the whole round, so the observers all see the same status.
  const gps::GPS_STATUS status = m_gps.Snapshot();
  Tell([&](ISessionObserver& o) { o.GpsStatusChanged(status); });
}

void DeviceSession::EnableColdStartButton() {
  Tell([](ISessionObserver& o) { o.ColdStartStepped(ColdStartStep::Finished); });
}

}  // namespace session
