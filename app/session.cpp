// Start and Stop of the device session, and the controls that follow it.
#include <QApplication>

#include "app/main_dlg.h"
#include "res/resource_ids.h"

namespace app {

void CMainDlg::OnStart() {
  if (m_session->Running()) {
    m_session->Stop(session::EndReason::User);
    return;
  }
  // Start shows disabled while the device check runs; the session's
  // observers enable the test controls when a tracker answered.
  m_btnStart->setEnabled(false);
  m_session->Start(SelectedPort());
  m_btnStart->setEnabled(true);
}

void CMainDlg::EnableTestControls(bool enable) {
  for (QPushButton* b : {m_btnGsmModuleVer, m_btnGsmLedOn, m_btnFirmwareVer, m_btnStatusLedOn, m_btnStatusLedOff,
                         m_btnGsmOn, m_btnGsmOff, m_btnGpsOn, m_btnGpsOff})
    b->setEnabled(enable);
  m_btnColdStart->setEnabled(enable);
  m_btnUpdate->setEnabled(!enable);
  m_btnSetting->setEnabled(enable);
  m_btnVibOn->setEnabled(enable);
  m_btnVibOff->setEnabled(enable);
  m_btnScan->setEnabled(!enable);
  EnableServiceViewEntries(enable);
}

void CMainDlg::ShowStartButton(bool sessionRunning) {
  m_btnStart->setText(sessionRunning ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void CMainDlg::OnDestroy() {
  if (m_session->Running()) m_session->Stop(endReason_);
}

void CMainDlg::EndOnStopRequest() {
  endReason_ = session::EndReason::Signal;
  // The dialogs opened from this one first, the innermost first; the
  // configuration dialog during a Set or a Load closes once that has ended.
  for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this;) {
    if (auto* config = dynamic_cast<settings::CConfigDlg*>(modal)) {
      config->EndOnStopRequest();  // a Set stops before its next message
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    QWidget* next = QApplication::activeModalWidget();
    if (next == modal) break;
    modal = next;
  }
  reject();
}

}  // namespace app
