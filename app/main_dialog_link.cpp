#include "app/main_dialog_link.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <string_view>

#include "app/log_panes.h"
#include "app/main_dlg.h"
#include "app/unit_records.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"

namespace app {

namespace {

// A red line of the session log tells that the session could not start or
// lost something (a port that would not open, a tracker that did not answer,
// data dropped, a port lost), except the label comparison's "ERROR !!!" and a
// speed change, which report how a step of the user's turned out. Its text
// up to the line end; empty for any other line.
std::string_view SessionProblem(std::string_view line, platform::COLORREF colour) {
  if (colour != platform::kRed) return {};
  if (line.starts_with("ERROR !!!") || line.starts_with("Change BaudRate")) return {};
  return line.substr(0, line.find_first_of("\r\n"));
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MainDialogLink::MainDialogLink(platform::UiCalls::TargetHandle target, CMainDlg* dialog)
    : target_(std::move(target)), dialog_(dialog) {}

void MainDialogLink::SetRecorder(std::shared_ptr<records::Recorder> recorder) {
  std::lock_guard guard(lock_);
  recorder_ = std::move(recorder);
}

void MainDialogLink::AppendLog(const char* text, int length, platform::COLORREF colour) { LogText(text, length, colour); }

bool MainDialogLink::AppendLine(const std::string& text, platform::COLORREF colour) {
  const std::string line = text + "\r";
  return LogText(line.c_str(), static_cast<int>(line.size()), colour);
}

void MainDialogLink::ShowRecordsProblem(const std::string& problem) {
  target_->Call([&] { dialog_->ShowRecordsProblem(QString::fromStdString(problem)); });
}

// The caption first, so that a line in the log is in the caption too.
bool MainDialogLink::LogText(const char* text, int length, platform::COLORREF colour) {
  const std::string_view line(text != nullptr ? text : "", text != nullptr ? std::max(length, 0) : 0);
  if (const std::string problem(SessionProblem(line, colour)); !problem.empty()) {
    target_->Call([&] { dialog_->ShowSessionMessage(QString::fromLatin1(problem.c_str())); });
  }
  return AppendToPane(*target_, [this] { return res::Control<res::RichEditControl>(dialog_, res::IDC_RICH_LOG); }, text, length,
                      colour);
}

void MainDialogLink::AppendStatus(const char* text, int length, platform::COLORREF colour) {
  AppendToPane(*target_, [this] { return res::Control<res::RichEditControl>(dialog_, res::IDC_RICH_STATUS); }, text, length, colour);
}

void MainDialogLink::SetBoxText(int controlId, const std::string& text) {
  target_->Call([&] {
    if (auto* edit = qobject_cast<QLineEdit*>(res::FindControl(dialog_, controlId))) edit->setText(Latin1(text));
  });
}

void MainDialogLink::SessionLogged(std::string_view text, platform::COLORREF colour) {
  LogText(text.data(), static_cast<int>(text.size()), colour);
}

// A failure followed by its cause: the caption carries both.
void MainDialogLink::ProblemReported(const std::string& failure, const std::string& cause) {
  target_->Call([&] { dialog_->ShowSessionMessage(Latin1(failure) + QStringLiteral(" - ") + Latin1(cause)); });
}

void MainDialogLink::SessionStarted(const session::PortEntry&) {
  target_->Call([&] {
    dialog_->ShowSessionMessage(QString());
    res::Control<QLineEdit>(dialog_, res::IDC_EDIT_IMEI)->clear();
    res::Control<QPlainTextEdit>(dialog_, res::IDC_EDIT_SERIAL_NO)->clear();
    dialog_->update();  // the IMEI box, empty and white
  });
}

void MainDialogLink::DeviceAnswered(const session::DeviceAnswer& answer) {
  if (!answer.found) return;
  target_->Call([&] {
    dialog_->EnableTestControls(true);
    dialog_->ShowStartButton(true);
  });
}

void MainDialogLink::ImeiRead(const std::string& imei) {
  SetBoxText(res::IDC_EDIT_IMEI, imei);
  target_->Call([&] { dialog_->update(); });
}

void MainDialogLink::IdentitySeen(session::IdentityText which, const std::string& text) {
  switch (which) {
    case session::IdentityText::GpsVersion: SetBoxText(res::IDC_EDIT_GPS_VERSION, text); break;
    case session::IdentityText::GpsVersion2: SetBoxText(res::IDC_EDIT_GPS_VERSION2, text); break;
    case session::IdentityText::Firmware: break;  // the main dialog has no box for it
  }
}

void MainDialogLink::GpsStatusChanged(const gps::GPS_STATUS&) {
  target_->Call([&] { dialog_->PanelChanged(); });
}

void MainDialogLink::CountsChanged(std::int32_t keys, std::int32_t vibrations) {
  SetBoxText(res::IDC_EDIT_KEY_COUNT, std::to_string(keys));
  SetBoxText(res::IDC_EDIT_VIB_COUNT, std::to_string(vibrations));
}

void MainDialogLink::LabelCompared(const session::LabelComparison& comparison) {
  // The label written back raises no new comparison. The box turns a lone CR
  // into a line break, which would read back as CR LF and compare the label
  // again, without end, whenever a label holds an inner CR or LF (two scans in
  // one read, a scanner that sends CR LF split across reads).
  target_->Call([&] {
    auto* box = res::Control<QPlainTextEdit>(dialog_, res::IDC_EDIT_SERIAL_NO);
    const QSignalBlocker quiet(box);
    box->setPlainText(Latin1(comparison.label));
    dialog_->update();  // the IMEI box in the comparison's colour
  });
}

void MainDialogLink::ColdStartStepped(session::ColdStartStep step) {
  target_->Call([&] { dialog_->EnableColdStartButton(step == session::ColdStartStep::Finished); });
}

void MainDialogLink::SessionEnded(session::EndReason) {
  target_->Call([&] {
    dialog_->EnableTestControls(false);
    dialog_->ShowStartButton(false);
  });
}

std::string MainDialogLink::SelectedPortName() {
  std::string name;
  target_->Call([&] { name = dialog_->SelectedPort().name; });
  return name;
}

void MainDialogLink::SetStartAndScanEnabled(bool enabled) {
  target_->Call([&] {
    res::FindControl(dialog_, res::IDC_BTN_START)->setEnabled(enabled);
    res::FindControl(dialog_, res::IDC_BTN_SCAN)->setEnabled(enabled);
    if (enabled) dialog_->ShowUpdateProgress(QString());  // the update has ended
  });
}

void MainDialogLink::ShowUpdateProgress(std::int32_t sent, std::int32_t total) {
  target_->Call([&] {
    const long long percent = total > 0 ? static_cast<long long>(sent) * 100 / total : 100;
    dialog_->ShowUpdateProgress(QStringLiteral("Updating %1% (%2 of %3 bytes)").arg(percent).arg(sent).arg(total));
  });
}

// The caption shows how the update ended, in place of an older session's message.
void MainDialogLink::UpdateEnded(const firmware::UpdateOutcome& outcome) {
  target_->Call([&] { dialog_->ShowSessionMessage(QString::fromLatin1(outcome.resultText.c_str())); });
  std::shared_ptr<records::Recorder> recorder;
  {
    std::lock_guard guard(lock_);
    recorder = recorder_;
  }
  if (recorder) recorder->FirmwareUpdated(outcome.port, FirmwareUpdateEntry(outcome));
}

}  // namespace app
