// The device session: Start and Stop, the session controls, the scanner port.
#include <QScopedValueRollback>
#include <cstring>
#include <utility>

#include "app/main_dlg.h"
#include "app/session_readers.h"
#include "platform/port_diagnosis.h"
#include "res/resource_ids.h"
#include "serial/device_check.h"

namespace {

void Log(CMainDlg& dialog, const char* text, COLORREF colour) {
  dialog.AppendLog(text, static_cast<int>(std::strlen(text)), colour);
}

// A failure, then the line that tells why; the caption carries both.
void LogFailure(CMainDlg& dialog, const char* failure, const std::string& cause) {
  Log(dialog, failure, kRed);
  if (cause.empty()) return;
  Log(dialog, (cause + "\r").c_str(), kRed);
  dialog.ShowSessionMessage(QString::fromLatin1(failure).trimmed() + QStringLiteral(" - ") +
                            QString::fromStdString(cause));
}

}  // namespace

void CMainDlg::OnStart() {
  // Start and Stop wait for workers with served waits, in which the event loop
  // runs: a second Start or Stop from there (the reader's posted end of a lost
  // session) would work on the port the first is still using.
  if (sessionChanging_) return;
  const QScopedValueRollback changing(sessionChanging_, true);
  g_bSkipDeviceCheck = false;
  m_receiverType = RECEIVER_UNKNOWN;
  if (!m_hComPort) {
    ShowSessionMessage(QString());
    m_editImei->clear();
    m_editSerialNo->clear();
    m_imeiState = 0;
    update();
    m_btnStart->setEnabled(false);
    const std::string name = PortNameFromSelection(SelectedPortText());
    std::string whyNot;
    m_hComPort = OpenComPort(name.c_str(), 115200, &whyNot);
    if (!m_hComPort) {
      LogFailure(*this, "Open COM port fail!!\r", whyNot);
    } else {
      if (const std::string others = platform::AlsoOpenIn(m_hComPort->Path()); !others.empty())
        Log(*this, (others + "\r").c_str(), kRed);  // another program takes the tracker's answers
      std::string answer;
      const auto wait = [this](platform::WorkerThread& check, std::uint32_t ms) { return ui_.WaitServing(check, ms); };
      if (CheckForDevice(m_hComPort, wait, &answer)) {
        Log(*this, "Device found!!\r", kBlack);
        EnableTestControls(true);
        m_btnStart->setText(QStringLiteral("Stop"));
        state_->recorder->SessionBegun(name, SelectedPortById());
        state_->recorder->IdentitySeen(records::IdentityText::GsmModule, ModuleIdentityOf(answer));
        state_->passedBeforeAsked = false;
        state_->ended.Reset();
        m_bRunning = true;
        m_bReaderPaused = false;
        m_hReaderThread =
            platform::WorkerThread::Start([link = link_, port = m_hComPort] { return ReaderThread(link, port); });
        m_hComPort->Write("at+gsn\r");
        if (name != "COM1") OpenScannerPort();
      } else {
        LogFailure(*this, "Device does not found!!\r", m_hComPort->IsLost() ? kPortLostText : "");
        m_hComPort->Close();
        m_hComPort = nullptr;
      }
    }
    m_btnStart->setEnabled(true);
    return;
  }

  m_editGpsVersion2->clear();
  m_editGpsVersion->clear();
  m_bRunning = false;
  state_->ended.Set();  // the workers' pauses end now
  if (m_hReaderThread) {
    ui_.WaitServing(*m_hReaderThread, 60000);
    m_hReaderThread = nullptr;
  }
  m_hComPort->Close();
  m_hComPort = nullptr;
  if (m_hScannerPort) {
    if (m_hScannerThread) {
      ui_.WaitServing(*m_hScannerThread, 60000);
      m_hScannerThread = nullptr;
    }
    m_hScannerPort->Close();
    m_hScannerPort = nullptr;
  }
  // A cold start still running ends with the session and is waited for, so
  // no worker of the session outlives it.
  if (m_hColdStartThread) {
    ui_.WaitServing(*m_hColdStartThread, 60000);
    m_hColdStartThread = nullptr;
  }
  EnableTestControls(false);
  m_btnStart->setText(QStringLiteral("Start"));
  // The record is written once the session's workers have ended, with all they told it.
  state_->recorder->SessionEnded(std::exchange(sessionEnd_, records::SessionEnd::Stop));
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

void CMainDlg::OpenScannerPort() {
  std::string whyNot;
  m_hScannerPort = OpenComPort("COM1", 9600, &whyNot);
  if (!m_hScannerPort) {
    LogFailure(*this, "Open COM1 port fail!!\r", whyNot);
    return;
  }
  m_hScannerThread =
      platform::WorkerThread::Start([link = link_, port = m_hScannerPort] { return ScannerReaderThread(link, port); });
}

// The unit went with its port: a later update outside a session is not its.
void CMainDlg::OnPortLost(const PortHandle& port) {
  if (sessionChanging_ || m_hComPort != port || !m_hReaderThread) return;
  sessionEnd_ = records::SessionEnd::PortLost;
  OnStart();
  state_->recorder->ForgetLastSession();
}

void CMainDlg::OnDestroy() {
  if (!m_hComPort || !m_hReaderThread) return;
  sessionEnd_ = records::SessionEnd::Close;
  OnStart();
}

std::string CMainDlg::SelectedPortById() const {
  static const QString kById = QStringLiteral("/dev/serial/by-id/");
  const QString tip = m_comboPort->itemData(m_comboPort->currentIndex(), Qt::ToolTipRole).toString();
  return tip.startsWith(kById) ? tip.toStdString() : std::string();
}
