#include "app/main_dialog_link.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/log_panes.h"
#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"

MainDialogLink::MainDialogLink(platform::UiCalls::TargetHandle target, CMainDlg* dialog,
                               std::shared_ptr<SessionState> state)
    : target_(std::move(target)), dialog_(dialog), state_(std::move(state)) {}

void MainDialogLink::AppendLog(const char* text, int length, COLORREF colour) {
  AppendToPane(*target_, [this] { return dialog_->m_richLog; }, text, length, colour);
}

void MainDialogLink::AppendStatus(const char* text, int length, COLORREF colour) {
  AppendToPane(*target_, [this] { return dialog_->m_richStatus; }, text, length, colour);
}

void MainDialogLink::SetBoxText(int controlId, const char* text) {
  const QString value = QString::fromLatin1(text != nullptr ? text : "");
  target_->Call([&] {
    QWidget* control = FindControl(dialog_, controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(value);
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) multiLine->setPlainText(value);
    if (auto* button = qobject_cast<QPushButton*>(control)) button->setText(value);
  });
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
    dialog_->m_btnStart->setEnabled(enabled);
    dialog_->m_btnScan->setEnabled(enabled);
    if (enabled) dialog_->setWindowTitle(dialog_->Caption());  // the update has ended
  });
}

void MainDialogLink::ShowUpdateProgress(std::int32_t sent, std::int32_t total) {
  const long long percent = total > 0 ? static_cast<long long>(sent) * 100 / total : 100;
  target_->Call([&] {
    dialog_->setWindowTitle(QStringLiteral("%1 - Updating %2% (%3 of %4 bytes)")
                                .arg(dialog_->Caption())
                                .arg(percent)
                                .arg(sent)
                                .arg(total));
  });
}
