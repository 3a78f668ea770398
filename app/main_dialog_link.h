#pragma once
#include <memory>
#include <string>

#include "app/imei_check.h"
#include "app/session_state.h"
#include "firmware/update_flow.h"
#include "gps/cold_start.h"
#include "gps/gps_dialog.h"
#include "platform/serial_port.h"
#include "platform/ui_calls.h"

class CMainDlg;

// The main dialog as its worker threads reach it. Every call is carried out by
// the user-interface thread and returns once done; after the dialog has closed
// calls do nothing (getters return empty), so a worker may hold a link longer
// than the dialog lives.
class MainDialogLink : public IGpsDialog,
                       public IImeiCheckView,
                       public IColdStartHost,
                       public IUpdateOwner,
                       public std::enable_shared_from_this<MainDialogLink> {
 public:
  MainDialogLink(platform::UiCalls::TargetHandle target, CMainDlg* dialog, std::shared_ptr<SessionState> state);

  SessionState& State() { return *state_; }

  void AppendLog(const char* text, int length, COLORREF colour) override;
  void AppendStatus(const char* text, int length, COLORREF colour) override;
  // Appends the text as a line of the session log; false when the dialog has closed.
  bool AppendLine(const std::string& text, COLORREF colour);
  // CMainDlg::ShowRecordsProblem.
  void ShowRecordsProblem(const std::string& problem);

  // The window text of a control by its ID. The IMEI, the receiver's version
  // texts and the counters it shows reach the unit's record too.
  void SetBoxText(int controlId, const char* text) override;
  std::string BoxText(int controlId);
  void EnableControl(int controlId, bool enable);

  void InvalidateWholeWindow() override;
  void InvalidatePanel(const PanelRect& rect) override;

  void SetSerialNoText(const std::string& text) override;
  std::string ImeiText() override;
  void SetImeiState(int state) override;

  // Compares a label with the IMEI, as the dialog's CheckImei does, and puts
  // the comparison into the unit's record. A 15-digit label or IMEI whose check
  // digit is wrong adds "label check digit wrong: misread?" in red; the
  // session's first match asks the records whether the IMEI passed before, and
  // when it did, the answer adds a red line saying when and where.
  void CheckImei(const char* text);

  // For the session reader that found its port gone: the session ends as Stop
  // ends it, once this call has returned and the reader can end (Stop waits
  // for it).
  void EndLostSession(const platform::PortHandle& port);

  std::int32_t ReceiverType() override { return state_->receiverType; }
  void RestartFirstFixTiming() override { state_->gps.RestartFirstFixTiming(); }
  void EnableColdStartButton() override;
  platform::Event& SessionEnded() override { return state_->ended; }

  std::string SelectedPortText() override;
  void SetStartAndScanEnabled(bool enabled) override;
  // Shown in the caption while an image is sent, so the status texts stay as they are.
  void ShowUpdateProgress(std::int32_t sent, std::int32_t total) override;
  void UpdateEnded(const UpdateOutcome& outcome) override;

 private:
  bool LogText(const char* text, int length, COLORREF colour);
  void RecordBox(int controlId, const std::string& text);

  const platform::UiCalls::TargetHandle target_;
  CMainDlg* const dialog_;  // touched only inside calls, while the dialog is open
  const std::shared_ptr<SessionState> state_;
};
