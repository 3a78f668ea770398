#pragma once
#include <QBrush>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPen>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"
#include "platform/thread.h"
#include "platform/ui_calls.h"
#include "res/rich_edit_control.h"
#include "serial/com_port.h"
#include "serial/session_log.h"

// What start-up adds to the port list beyond the cables found: each entry is
// put at the top and selected, in order.
struct ExtraPorts {
  std::vector<std::string> names;
};

// The main dialog (102) and owner of the session state.
class CMainDlg : public QDialog, public ISessionLog, private IPortList {
 public:
  // The registry is where port discovery looks for cables; null: the system's.
  CMainDlg(platform::UiCalls& ui, ExtraPorts extraPorts, const platform::IRegistry* registry = nullptr,
           QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Appends to the session log (1018) or the status box (1025); any thread.
  void AppendLog(const char* text, int length, COLORREF colour) override;
  void AppendStatus(const char* text, int length, COLORREF colour);

  // The system-menu command handler: the About item, or default processing.
  void OnSysCommand(unsigned id, long lparam);

  // Session state.
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bReaderPaused{false};
  char firmwarePath[260] = {};
  std::atomic<int> m_receiverType{0};

  // Controls, bound by DoDataExchange in this order.
  QPushButton* m_btnSetting = nullptr;
  QPlainTextEdit* m_editSerialNo = nullptr;
  QPushButton* m_btnColdStart = nullptr;
  QLineEdit* m_editImei = nullptr;
  QPushButton* m_btnVibOff = nullptr;
  QPushButton* m_btnVibOn = nullptr;
  QPushButton* m_btnUpdate = nullptr;
  QLineEdit* m_editVibCount = nullptr;
  QLineEdit* m_editKeyCount = nullptr;
  QLineEdit* m_editGpsVersion2 = nullptr;
  QLineEdit* m_editGpsVersion = nullptr;
  QPushButton* m_btnScan = nullptr;
  QPushButton* m_btnStart = nullptr;
  RichEditControl* m_richLog = nullptr;
  RichEditControl* m_richStatus = nullptr;
  QPushButton* m_btnGsmModuleVer = nullptr;
  QPushButton* m_btnGsmLedOn = nullptr;
  QPushButton* m_btnFirmwareVer = nullptr;
  QPushButton* m_btnStatusLedOn = nullptr;
  QPushButton* m_btnStatusLedOff = nullptr;
  QPushButton* m_btnGsmOn = nullptr;
  QPushButton* m_btnGsmOff = nullptr;
  QPushButton* m_btnGpsOn = nullptr;
  QPushButton* m_btnGpsOff = nullptr;
  QComboBox* m_comboPort = nullptr;

  PortHandle m_hComPort;
  PortHandle m_hScannerPort;
  platform::ThreadHandle m_hReaderThread;
  platform::ThreadHandle m_hScannerThread;
  QIcon m_hIcon;
  QPixmap m_bmpSky;
  QBrush m_brWhite;
  QBrush m_brRed;
  QBrush m_brBlue;
  QPen m_penRed;
  QPen m_penBlue;
  QPen m_penGreen;
  std::atomic<int> m_imeiState{0};

 protected:
  void DoDataExchange();
  bool OnInitDialog();
  void MapMessages();
  void OnScanPorts();
  void OnDestroy();
  void FindProlificPorts();

  // The port list as port discovery fills it.
  void InsertString(int index, const std::string& text) override;
  void SetCurSel(int index) override;

  void contextMenuEvent(QContextMenuEvent* event) override;
  void done(int result) override;

 private:
  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;
  const ExtraPorts extraPorts_;
  const platform::IRegistry* const registry_;
  QString aboutMenuText_;  // empty: no About item
};
