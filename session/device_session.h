#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gps/cold_start.h"
#include "gps/gps_status.h"
#include "gps/line_dispatch.h"
#include "platform/event.h"
#include "platform/serial_port.h"
#include "platform/thread.h"
#include "session/firmware_answer.h"
#include "session/session_observer.h"

namespace session {

// What the log shows before a label, however it came.
inline constexpr char kGetImeiText[] = "Get IMEI : ";

// What a session needs from whoever runs it: a window, the command line, a
// line station's unit.
struct SessionHost {
  // How Start and Stop wait for a worker: a window serves its workers' calls
  // meanwhile, so a worker caught in one can finish.
  std::function<bool(platform::WorkerThread& thread, std::uint32_t milliseconds)> wait;
  // Runs fn on the thread that calls Start and Stop, soon, without waiting for
  // it: how a worker has the session end when its port goes away (Stop waits
  // for that worker, so the worker cannot call it).
  std::function<void(std::function<void()> fn)> post;
};

// The session of one tracker: the time between a Start that found a device
// and the next Stop. Start opens the port, checks that a tracker answers,
// starts the reader that feeds everything the tracker sends to the line
// dispatch, asks for the IMEI and opens COM1 for the label scanner; Stop
// undoes all of it and joins every worker. What happens is told to the
// observers. Start, Stop and the test commands run on the host's thread.
// Owned through a shared pointer (std::make_shared): its workers hold it too,
// so the owner must Stop a running session before letting go of it.
class DeviceSession final : public std::enable_shared_from_this<DeviceSession>,
                      private gps::ILineDispatchSink,
                      private gps::IColdStartHost {
 public:
  explicit DeviceSession(SessionHost host);
  ~DeviceSession() = default;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Before the first Start; observers are told in the order added.
  void AddObserver(std::shared_ptr<ISessionObserver> observer);

  // The port the label scanner is read from during a session, "COM1" unless
  // set; empty for none (a label comes some other way). Before Start.
  void SetScannerPort(std::string name) { scannerPortName_ = std::move(name); }

  // True when a tracker answered and the session runs. Neither Start nor Stop
  // runs again from within its own waits (a lost port's posted end, say).
  bool Start(const PortEntry& port);
  void Stop(EndReason reason);
  bool Running() const { return m_bRunning; }

  // Appends to the session log, as the session's own texts are: told to the
  // observers as SessionLogged. Any thread.
  void AppendLog(const char* text, int length, platform::COLORREF colour) override;
  void AppendLine(const std::string& text, platform::COLORREF colour);

  // Compares a scanned or typed label (trailing LFs, then CRs, removed) with
  // the IMEI the tracker reported: "CORRECT !!!" in blue and state 1 when
  // equal, "ERROR !!!" in red and state 2 otherwise (an empty label or IMEI
  // never matches); a 15-digit label or IMEI with a wrong check digit adds
  // "label check digit wrong: misread?" in red. Any thread.
  LabelComparison CheckImei(const char* text);
  // A label typed into the serial-number box, with its line end: logged as a
  // scanned one, "Get IMEI : " and the text, then compared.
  LabelComparison CheckTypedLabel(const std::string& text);
  // A label that came whole (typed by a keyboard-style scanner, or given on
  // the command line): as a typed one ending in a carriage return.
  LabelComparison CheckLabel(const std::string& label) { return CheckTypedLabel(label + "\r"); }
  // The IMEI the tracker reported this session; empty until then.
  std::string Imei() const;
  // The tracker's firmware text, seen elsewhere (the configuration dialog's opening).
  void FirmwareSeen(const std::string& text);

  // The test commands: each writes its fixed command to the port when one is
  // open and returns at once.
  void SendTestCommand(const char* command);
  void GpsOn();
  // "qz+gpsoff" three times, 200 ms apart; then, with or without a port, the
  // receiver's version texts are cleared and its kind is unknown again.
  void GpsOff();
  void ColdStart();
  void QueryMtkReceiver();

  // While paused the reader leaves the port and its buffer alone (the
  // configuration dialog borrows them).
  void PauseReader(bool paused) { m_bReaderPaused = paused; }

  // The reader's part, run by ReaderThread for each read; also what a test
  // feeds to see the production dispatch.
  unsigned DispatchReceived(const char* buffer, unsigned length);

  // The session's state, by the names the window's own code gives it.
  platform::PortHandle m_hComPort;
  platform::PortHandle m_hScannerPort;
  platform::ThreadHandle m_hReaderThread;
  platform::ThreadHandle m_hScannerThread;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bReaderPaused{false};
  gps::SharedGpsStatus m_gps;
  std::atomic<std::int32_t> m_receiverType{gps::RECEIVER_UNKNOWN};
  std::atomic<int> m_imeiState{0};  // 0 not compared yet, 1 equal, 2 different
  // Set by Stop, reset by Start: the workers pause on it, so they see the end
  // at once instead of at their next poll.
  platform::Event m_ended{platform::Event::Kind::ManualReset};

 private:
  friend std::uint32_t ReaderThread(DeviceSession& session, platform::PortHandle port);
  friend std::uint32_t ScannerReaderThread(DeviceSession& session, platform::PortHandle port);

  void OpenScannerPort();
  void ClearReceiverVersions();
  void Failed(const char* failure, const std::string& cause);
  // The reader found its port gone: the session ends on the host's thread.
  void EndLostSession(const platform::PortHandle& port);
  template <typename Event>
  void Tell(Event&& event) {
    for (const std::shared_ptr<ISessionObserver>& observer : observers_) event(*observer);
  }

  // ILineDispatchSink, on the reader thread.
  void ReceiverVersionShown(gps::ReceiverVersion which, const std::string& text) override;
  void ImeiCaptured(const std::string& imei) override;
  void ReportsCounted(std::int32_t keys, std::int32_t vibrations) override;
  void ReceiverTypeChanged(std::int32_t receiverType) override;
  void PanelChanged() override;
  // IColdStartHost, on the cold start's thread.
  std::int32_t ReceiverType() override { return m_receiverType; }
  void RestartFirstFixTiming() override { m_gps.RestartFirstFixTiming(); }
  void EnableColdStartButton() override;
  platform::Event& SessionEnded() override { return m_ended; }

  const SessionHost host_;
  std::vector<std::shared_ptr<ISessionObserver>> observers_;
  std::string scannerPortName_ = "COM1";
  mutable std::mutex imeiLock_;
  std::string imei_;
  gps::LineDispatcher m_dispatch;
  FirmwareAnswer firmwareAnswer_;  // on the reader thread
  platform::ThreadHandle m_hColdStartThread;  // the latest cold start, waited for at Stop
  bool changing_ = false;                     // within Start or Stop
};

}  // namespace session
