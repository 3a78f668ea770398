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
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/file_chooser.h"
#include "app/find_prolific_ports.h"
#include "app/keyboard_label_scanner.h"
#include "app/main_dialog_link.h"
#include "app/served_wait_look.h"
#include "app/session_state.h"
#include "app/unit_records.h"
#include "gps/line_dispatch.h"
#include "platform/thread.h"
#include "platform/ui_calls.h"
#include "res/rich_edit_control.h"
#include "serial/com_port.h"
#include "settings/config_dlg.h"
#include "settings/settings_profile.h"

class QPainter;

// What start-up adds to the port list beyond the cables found: each entry is
// put at the top and selected, in order.
struct ExtraPorts {
  std::vector<std::string> names;
};

// The two layouts of the main dialog: the template's, and the service view
// that shows every control, the whole status panel and the session log.
enum class MainView { Compact, Service };

// The view chosen from the context menu at the last run, and remembering it.
MainView RememberedView();
void RememberView(MainView view);

// The status panel's area in the service view, in client pixels.
PanelRect ServicePanelRect();

// The main dialog (102) and owner of the session state. Its controls are
// reached by control ID (FindControl) from outside, its session state through
// State().
class CMainDlg : public QDialog, private IPortList {
 public:
  // cables: the USB serial devices port discovery looks at, followed as they
  // come and go; none when not given.
  CMainDlg(platform::UiCalls& ui, ExtraPorts extraPorts, UsbSerialSource cables = {}, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Appends to the session log (1018) or the status box (1025); any thread.
  void AppendLog(const char* text, int length, COLORREF colour) { link_->AppendLog(text, length, colour); }
  void AppendStatus(const char* text, int length, COLORREF colour) { link_->AppendStatus(text, length, colour); }

  // The system-menu command handler: the About item, or default processing.
  void OnSysCommand(unsigned id, long lparam);

  // Received text, as the session reader hands it over (see LineDispatcher).
  unsigned DispatchReceived(const char* buffer, unsigned length) { return m_dispatch.DispatchReceived(buffer, length); }
  void HandleSentence(const char* line, unsigned length) { m_dispatch.HandleSentence(line, length); }
  void RefreshPanel() { m_dispatch.RefreshPanel(); }

  // Compares a scanned or typed label with the IMEI in box 1020.
  void CheckImei(const char* text) { link_->CheckImei(text); }

  // Firmware updates still running, for instance after the dialog was closed
  // during one; the wait serves their calls and gives up after `milliseconds`.
  bool UpdateRunning();
  bool WaitForUpdates(std::uint32_t milliseconds);

  // How the Update button asks for the image, and "Save log..." for the file
  // to write; Qt's file dialogs unless replaced.
  void SetFirmwareChooser(FileChooser chooser) { chooseFirmware_ = std::move(chooser); }
  void SetLogFileChooser(FileChooser chooser) { chooseLogFile_ = std::move(chooser); }

  // Before the first Start: where the sessions' unit records go. With them the
  // context menu offers "Records...".
  void SetRecords(const UnitRecords& records);
  // Before the first Setting: every configuration dialog opens with these
  // values once its opening sequence has run.
  void SetSettingsProfile(SettingsProfile profile) { settingsProfile_ = std::move(profile); }
  // Called with each configuration dialog before it runs, so tests can put
  // their file choosers in its place.
  void SetConfigDialogSetup(std::function<void(CConfigDlg&)> setup) { configSetup_ = std::move(setup); }

  // Switches the layout; a running session goes on. The view the user chooses
  // from the context menu is remembered for the next start, this one is not.
  void ShowView(MainView view);
  MainView View() const { return serviceView_ ? MainView::Service : MainView::Compact; }

  // How workers reach this dialog, safe to hold after it has closed.
  const std::shared_ptr<MainDialogLink>& Link() const { return link_; }
  const std::shared_ptr<SessionState>& State() const { return state_; }

  // The text of the port list's selected item ("" with none); typed text is not read.
  std::string SelectedPortText() const;

  // The caption of the template.
  QString Caption() const;
  // The window shows the template's caption, followed by the update's progress
  // while an image is sent, or else, in the compact view, by the latest red
  // session message until the next Start.
  void ShowSessionMessage(const QString& message);
  void ShowUpdateProgress(const QString& progress);  // empty once the update has ended
  // The records' file cannot be written: the caption says so, in either view,
  // until it is given an empty text once a record is stored again.
  void ShowRecordsProblem(const QString& problem);

  // The reader found the session's port gone: the session ends as Stop ends
  // it, unless it has ended or moved to another port meanwhile.
  void OnPortLost(const PortHandle& port);

  // Painting of the status panel and the IMEI box.
  void OnPaint(QPainter& dc);
  void DrawPanelBackground(QPainter& dc);
  void DrawPanel(QPainter& dc);
  void DrawImeiBox(QPainter& dc);

 private:
  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;
  const std::shared_ptr<SessionState> state_;

  std::atomic<bool>& m_bRunning;
  std::atomic<bool>& m_bReaderPaused;
  SharedGpsStatus& m_gps;
  char firmwarePath[260] = {};
  std::atomic<std::int32_t>& m_receiverType;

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
  platform::ThreadHandle m_hColdStartThread;  // the latest cold start, waited for at Stop
  QIcon m_hIcon;
  QPixmap m_bmpSky;
  QBrush m_brWhite;
  QBrush m_brRed;
  QBrush m_brBlue;
  QPen m_penRed;
  QPen m_penBlue;
  QPen m_penGreen;
  std::atomic<int>& m_imeiState;

  void DoDataExchange();
  void AddServiceViewControls();
  bool OnInitDialog();
  void MapMessages();
  // Puts the PL2303 cables attached now at the top of the port list, the last
  // one found on top and selected, and from then on follows them: once a
  // second FollowCables, which does nothing while a session, an update or a
  // scan runs, brings the cable entries in step with the cables attached.
  void FindProlificPorts();
  void FollowCables();
  void OnScanPorts();
  void OnSetting();
  void OnRecords();
  void OnDestroy();

  // The device session.
  void OnStart();
  void EnableTestControls(bool enable);
  void OpenScannerPort();
  // The selected cable's /dev/serial/by-id name; empty when it has none.
  std::string SelectedPortById() const;

  // The device test commands.
  void OnGpsOn();
  void OnGpsOff();
  void OnGsmLedOn();
  void OnGsmOn();
  void OnGsmOff();
  void OnStatusLedOn();
  void OnStatusLedOff();
  void OnGsmModuleVer();
  void OnFirmwareVer();
  void OnVibOn();
  void OnVibOff();
  void OnColdStart();
  void OnUpdateSerialNo();
  void OnSetFocusSerialNo();
  void OnButton1();
  // A label a keyboard-style scanner typed into the window during a session.
  void OnKeyboardLabel(const std::string& label);
  void OnUpdateFirmware();
  void OnSaveLog();
  void OnClearLog();
  // Writes a command to the tracker's port, if one is open, and moves the focus to the log pane.
  void SendTestCommand(const char* command);

  bool eventFilter(QObject* watched, QEvent* event) override;

  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // The port list as port discovery fills it.
  void InsertItem(int index, const std::string& text) override;
  void SelectItem(int index) override;
  void RemoveItem(int index) override;
  void SetItemToolTip(int index, const std::string& text) override;
  int ItemCount() const override;
  std::string ItemText(int index) const override;
  int SelectedItem() const override;

  void ShowCaption();
  void KeepOnScreen();
  // The service view enables 1022 and 1023 during a session, so a label can be
  // typed and the MediaTek receiver queried; the compact view never does.
  void EnableServiceViewEntries(bool session);

  const ExtraPorts extraPorts_;
  std::vector<platform::ThreadHandle> updateWorkers_;  // the ended ones are dropped at the next start
  const UsbSerialSource cables_;
  ProlificPorts cablePorts_;
  QTimer cableWatch_;
  bool scanning_ = false;  // the scan dialog is open
  const std::shared_ptr<MainDialogLink> link_;
  LineDispatcher m_dispatch;
  QString aboutMenuText_;  // empty: no About item
  QString sessionMessage_;
  QString updateProgress_;
  QString recordsProblem_;
  bool serviceView_ = false;
  FileChooser chooseFirmware_;
  FileChooser chooseLogFile_;
  std::vector<QWidget*> serviceControls_;  // only the service view shows them
  PanelRect compactPanel_;                 // the panel's place in the compact view, kept meanwhile
  std::unique_ptr<ServedWaitLook> waitLook_;
  std::unique_ptr<KeyboardLabelScanner> keyboardScanner_;
  // How the running session ends when Stop runs: by Stop itself unless the
  // window closes or the port is lost.
  records::SessionEnd sessionEnd_ = records::SessionEnd::Stop;
  bool sessionChanging_ = false;  // within OnStart, Start or Stop
  std::optional<SettingsProfile> settingsProfile_;
  std::function<void(CConfigDlg&)> configSetup_;
};
