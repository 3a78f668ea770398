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
#include "res/dialog_builder.h"
#include "res/resource_ids.h"

// The line dispatch names the boxes it writes by their control IDs.
static_assert(kBoxGpsVersion == IDC_EDIT_GPS_VERSION);
static_assert(kBoxGpsVersion2 == IDC_EDIT_GPS_VERSION2);
static_assert(kBoxKeyCount == IDC_EDIT_KEY_COUNT);
static_assert(kBoxVibrationCount == IDC_EDIT_VIB_COUNT);
static_assert(kBoxImei == IDC_EDIT_IMEI);

namespace {

// A red line of the session log tells that the session could not start or
// lost something (a port that would not open, a tracker that did not answer,
// data dropped, a port lost), except the label comparison's "ERROR !!!" and a
// speed change, which report how a step of the user's turned out. Its text
// up to the line end; empty for any other line.
QString SessionProblem(const char* text, int length, COLORREF colour) {
  if (text == nullptr || colour != kRed) return QString();
  const std::string_view line(text, static_cast<std::size_t>(std::max(length, 0)));
  if (line.starts_with("ERROR !!!") || line.starts_with("Change BaudRate")) return QString();
  const std::string_view first = line.substr(0, line.find_first_of("\r\n"));
  return QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size()));
}

}  // namespace

MainDialogLink::MainDialogLink(platform::UiCalls::TargetHandle target, CMainDlg* dialog,
                               std::shared_ptr<SessionState> state)
    : target_(std::move(target)), dialog_(dialog), state_(std::move(state)) {}

void MainDialogLink::AppendLog(const char* text, int length, COLORREF colour) { LogText(text, length, colour); }

bool MainDialogLink::AppendLine(const std::string& text, COLORREF colour) {
  const std::string line = text + "\r";
  return LogText(line.c_str(), static_cast<int>(line.size()), colour);
}

void MainDialogLink::ShowRecordsProblem(const std::string& problem) {
  target_->Call([&] { dialog_->ShowRecordsProblem(QString::fromStdString(problem)); });
}

// The caption first, so that a line in the log is in the caption too.
bool MainDialogLink::LogText(const char* text, int length, COLORREF colour) {
  const QString problem = SessionProblem(text, length, colour);
  if (!problem.isEmpty()) target_->Call([&] { dialog_->ShowSessionMessage(problem); });
  return AppendToPane(*target_, [this] { return Control<RichEditControl>(dialog_, IDC_RICH_LOG); }, text, length,
                      colour);
}

void MainDialogLink::AppendStatus(const char* text, int length, COLORREF colour) {
  AppendToPane(*target_, [this] { return Control<RichEditControl>(dialog_, IDC_RICH_STATUS); }, text, length, colour);
}

void MainDialogLink::SetBoxText(int controlId, const char* text) {
  const QString value = QString::fromLatin1(text != nullptr ? text : "");
  target_->Call([&] {
    QWidget* control = FindControl(dialog_, controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(value);
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) multiLine->setPlainText(value);
    if (auto* button = qobject_cast<QPushButton*>(control)) button->setText(value);
  });
  RecordBox(controlId, text != nullptr ? text : "");
}

std::string MainDialogLink::BoxText(int controlId) {
  std::string text;
  target_->Call([&] {
    QWidget* control = FindControl(dialog_, controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text().toLatin1().toStdString();
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) text = multiLine->toPlainText().toLatin1().toStdString();
  });
  return text;
}

void MainDialogLink::EnableControl(int controlId, bool enable) {
  target_->Call([&] {
    if (QWidget* control = FindControl(dialog_, controlId)) control->setEnabled(enable);
  });
}

void MainDialogLink::InvalidateWholeWindow() {
  target_->Call([&] { dialog_->update(); });
}

void MainDialogLink::InvalidatePanel(const PanelRect& rect) {
  target_->Call([&] {
    dialog_->update(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
  });
}

void MainDialogLink::SetSerialNoText(const std::string& text) {
  // The label written back raises no new comparison. The box turns a lone CR
  // into a line break, which would read back as CR LF and compare the label
  // again, without end, whenever a label holds an inner CR or LF (two scans in
  // one read, a scanner that sends CR LF split across reads).
  const QString value = QString::fromLatin1(text.c_str());
  target_->Call([&] {
    auto* box = qobject_cast<QPlainTextEdit*>(FindControl(dialog_, IDC_EDIT_SERIAL_NO));
    const QSignalBlocker quiet(box);
    box->setPlainText(value);
  });
}

std::string MainDialogLink::ImeiText() { return BoxText(IDC_EDIT_IMEI); }

void MainDialogLink::EndLostSession(const platform::PortHandle& port) {
  // Posted, not called: Stop waits for the reader, which waits in this call.
  // The event goes with the dialog if that is destroyed first.
  target_->Call([&] {
    QMetaObject::invokeMethod(dialog_, [dialog = dialog_, port] { dialog->OnPortLost(port); }, Qt::QueuedConnection);
  });
}

void MainDialogLink::SetImeiState(int state) { state_->imeiState = state; }

void MainDialogLink::EnableColdStartButton() { EnableControl(IDC_BTN_COLD_START, true); }

std::string MainDialogLink::SelectedPortText() {
  std::string text;
  target_->Call([&] { text = dialog_->SelectedPortText(); });
  return text;
}

void MainDialogLink::SetStartAndScanEnabled(bool enabled) {
  target_->Call([&] {
    FindControl(dialog_, IDC_BTN_START)->setEnabled(enabled);
    FindControl(dialog_, IDC_BTN_SCAN)->setEnabled(enabled);
    if (enabled) dialog_->ShowUpdateProgress(QString());  // the update has ended
  });
}

void MainDialogLink::ShowUpdateProgress(std::int32_t sent, std::int32_t total) {
  const long long percent = total > 0 ? static_cast<long long>(sent) * 100 / total : 100;
  const QString progress = QStringLiteral("Updating %1% (%2 of %3 bytes)").arg(percent).arg(sent).arg(total);
  target_->Call([&] { dialog_->ShowUpdateProgress(progress); });
}
