// The device test buttons and the serial-number entry.
#include <QEvent>

#include "app/main_dlg.h"

namespace app {

void CMainDlg::SendTestCommand(const char* command) {
  m_session->SendTestCommand(command);
  m_richLog->setFocus();
}

void CMainDlg::OnGsmOn() { SendTestCommand("qz+gsmon\r"); }
void CMainDlg::OnGsmOff() { SendTestCommand("qz+gsmoff\r"); }
void CMainDlg::OnGsmLedOn() { SendTestCommand("at^ssync=1\r"); }
void CMainDlg::OnStatusLedOn() { SendTestCommand("qz+statusledon\r"); }
void CMainDlg::OnStatusLedOff() { SendTestCommand("qz+statusledoff\r"); }
void CMainDlg::OnGsmModuleVer() { SendTestCommand("ati\r"); }
void CMainDlg::OnFirmwareVer() { SendTestCommand("qz+fwv\r"); }
void CMainDlg::OnVibOn() { SendTestCommand("qz+vibon\r"); }
void CMainDlg::OnVibOff() { SendTestCommand("qz+viboff\r"); }

void CMainDlg::OnGpsOn() {
  m_session->GpsOn();
  m_richLog->setFocus();
}

void CMainDlg::OnGpsOff() {
  m_session->GpsOff();
  m_richLog->setFocus();
}

// The button stays disabled until the sequence tells it has finished.
void CMainDlg::OnColdStart() {
  m_session->ColdStart();
  m_richLog->setFocus();
}

void CMainDlg::OnButton1() {
  m_session->QueryMtkReceiver();
  m_richLog->setFocus();
}

void CMainDlg::OnSetFocusSerialNo() { m_editSerialNo->clear(); }

void CMainDlg::OnUpdateSerialNo() {
  // The box takes Enter; a line break reads as CR LF, as a label typed with Enter ends.
  const std::string text = m_editSerialNo->toPlainText().replace('\n', "\r\n").toLatin1().toStdString();
  if (text.find("\r\n") == std::string::npos) return;
  m_session->CheckTypedLabel(text);
}

// Logged and compared as a label from the scanner on COM1 arriving whole.
void CMainDlg::OnKeyboardLabel(const std::string& label) { m_session->CheckLabel(label); }

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editSerialNo && event->type() == QEvent::FocusIn) OnSetFocusSerialNo();
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
