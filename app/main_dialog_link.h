#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "firmware/update_flow.h"
#include "platform/serial_port.h"
#include "platform/ui_calls.h"
#include "records/recorder.h"
#include "session/session_observer.h"

namespace app {

class CMainDlg;

// The main dialog as its device session and its workers reach it: it shows
// what the session tells (the log, the boxes, the controls' states) and takes
// the update worker's calls. Every call is carried out by the user-interface
// thread and returns once done; texts for the controls are made there from
// the plain values given. After the dialog has closed calls do nothing
// (getters return empty), so a worker may hold a link longer than the dialog
// lives.
class MainDialogLink : public session::ISessionObserver, public firmware::IUpdateOwner {
 public:
  MainDialogLink(platform::UiCalls::TargetHandle target, CMainDlg* dialog);

  // Where updates are recorded; set before the first update.
  void SetRecorder(std::shared_ptr<records::Recorder> recorder);

  void AppendLog(const char* text, int length, platform::COLORREF colour) override;
  void AppendStatus(const char* text, int length, platform::COLORREF colour) override;
  // Appends the text as a line of the session log; false when the dialog has closed.
  bool AppendLine(const std::string& text, platform::COLORREF colour);
  // CMainDlg::ShowRecordsProblem.
  void ShowRecordsProblem(const std::string& problem);

  // What the session tells.
  void SessionLogged(std::string_view text, platform::COLORREF colour) override;
  void ProblemReported(const std::string& failure, const std::string& cause) override;
  void SessionStarted(const session::PortEntry& port) override;
  void DeviceAnswered(const session::DeviceAnswer& answer) override;
  void ImeiRead(const std::string& imei) override;
  void IdentitySeen(session::IdentityText which, const std::string& text) override;
  void GpsStatusChanged(const gps::GPS_STATUS& status) override;
  void CountsChanged(std::int32_t keys, std::int32_t vibrations) override;
  void LabelCompared(const session::LabelComparison& comparison) override;
  void ColdStartStepped(session::ColdStartStep step) override;
  void SessionEnded(session::EndReason reason) override;

  // What the update worker needs.
  std::string SelectedPortName() override;
  void SetStartAndScanEnabled(bool enabled) override;
  // Shown in the caption while an image is sent, so the status texts stay as they are.
  void ShowUpdateProgress(std::int32_t sent, std::int32_t total) override;
  void UpdateEnded(const firmware::UpdateOutcome& outcome) override;

 private:
  bool LogText(const char* text, int length, platform::COLORREF colour);
  void SetBoxText(int controlId, const std::string& text);

  const platform::UiCalls::TargetHandle target_;
  CMainDlg* const dialog_;  // touched only inside calls, while the dialog is open
  std::mutex lock_;         // guards recorder_
  std::shared_ptr<records::Recorder> recorder_;
};

}  // namespace app
