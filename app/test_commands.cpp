// The device test buttons and the serial-number entry.
#include <QEvent>

#include "app/main_dlg.h"
#include "gps/cold_start.h"
#include "platform/tick.h"

namespace {

// What the log shows before a label, however it came.
constexpr char kGetImei[] = "Get IMEI : ";

}  // namespace

void CMainDlg::SendTestCommand(const char* command) {
  if (m_hComPort) m_hComPort->Write(command);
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
  if (m_hComPort) m_gps.RestartFirstFixTiming();
  SendTestCommand("qz+gpson\r");
}

void CMainDlg::OnGpsOff() {
  if (m_hComPort) {
    m_hComPort->Write("qz+gpsoff\r");
    platform::Sleep(200);
    m_hComPort->Write("qz+gpsoff\r");
    platform::Sleep(200);
    m_hComPort->Write("qz+gpsoff\r");
  }
  m_editGpsVersion2->clear();
  m_editGpsVersion->clear();
  m_receiverType = RECEIVER_UNKNOWN;
  m_richLog->setFocus();
}

void CMainDlg::OnColdStart() {
  if (m_receiverType == RECEIVER_UNKNOWN) {
    // Off and on again, so the receiver's start-up output shows its kind.
    OnGpsOff();
    platform::Sleep(100);
    OnGpsOn();
  }
  m_richLog->setFocus();
  m_btnColdStart->setEnabled(false);
  state_->recorder->ColdStarted();
  m_hColdStartThread =
      platform::WorkerThread::Start([link = link_, port = m_hComPort] { return GpsColdStartThread(link, port); });
}

void CMainDlg::OnButton1() {
  if (m_hComPort) {
    m_hComPort->Write("$PMTK000*32\r\n");
    platform::Sleep(100);
    m_hComPort->Write("$PMTK605*31\r\n");
  }
  m_richLog->setFocus();
}

void CMainDlg::OnSetFocusSerialNo() { m_editSerialNo->clear(); }

void CMainDlg::OnUpdateSerialNo() {
  // The box takes Enter; a line break reads as CR LF, as a label typed with Enter ends.
  const std::string text = m_editSerialNo->toPlainText().replace('\n', "\r\n").toLatin1().toStdString();
  if (text.find("\r\n") == std::string::npos) return;
  AppendLog(kGetImei, sizeof kGetImei - 1, kGreen);
  AppendLog(text.c_str(), static_cast<int>(text.size()), kGreen);
  CheckImei(text.c_str());
}

// Logged and compared as a label from the scanner on COM1 arriving whole.
void CMainDlg::OnKeyboardLabel(const std::string& label) {
  const std::string scanned = label + "\r";
  AppendLog(kGetImei, sizeof kGetImei - 1, kGreen);
  AppendLog(scanned.c_str(), static_cast<int>(scanned.size()), kGreen);
  CheckImei(scanned.c_str());
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editSerialNo && event->type() == QEvent::FocusIn) OnSetFocusSerialNo();
  return QDialog::eventFilter(watched, event);
}
