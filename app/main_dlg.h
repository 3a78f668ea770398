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
#include <memory>
#include <string>
#include <vector>

#include "app/file_chooser.h"
#include "app/find_prolific_ports.h"
#include "app/keyboard_label_scanner.h"
#include "app/main_dialog_link.h"
#include "app/panel_rect.h"
#include "app/served_wait_look.h"
#include "app/unit_records.h"
#include "platform/thread.h"
#include "platform/ui_calls.h"
#include "res/rich_edit_control.h"
#include "session/device_session.h"
#include "settings/config_dlg.h"
#include "settings/settings_profile.h"

class QPainter;

namespace app {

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

// The main dialog (102): it runs the device session and shows what the
// session tells it. Its controls are reached by control ID (FindControl) from
// outside, the session through Session().
class CMainDlg : public QDialog, private IPortList {
 public:
  // cables: the USB serial devices port discovery looks at, followed as they
  // come and go; none when not given.
  CMainDlg(platform::UiCalls& ui, ExtraPorts extraPorts, UsbSerialSource cables = {}, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Appends to the session log (1018) or the status box (1025); any thread.
  void AppendLog(const char* text, int length, platform::COLORREF colour) { link_->AppendLog(text, length, colour); }
  void AppendStatus(const char* text, int length, platform::COLORREF colour) { link_->AppendStatus(text, length, colour); }

  // The system-menu command handler: the About item, or default processing.
  void OnSysCommand(unsigned id, long lparam);

  // Compares a scanned or typed label with the IMEI the tracker reported.
  void CheckImei(const char* text) { m_session->CheckImei(text); }

  // Firmware updates still running, for instance after the dialog was closed
  // during one; the wait serves their calls and gives up after `milliseconds`.
  bool UpdateRunning();
  bool WaitForUpdates(std::uint32_t milliseconds);

  // How the Update button asks for the image, and "Save log..." for the file
  // to write; Qt's file dialogs unless replaced.
  void SetFirmwareChooser(FileChooser chooser) { chooseFirmware_ = std::move(chooser); }
  void SetLogFileChooser(FileChooser chooser) { chooseLogFile_ = std::move(chooser); }

  // Before the first Start: where the sessions' unit records go. With them the
  // context menu offers "Records...", and the session's record is kept.
  void SetRecords(const UnitRecords& records);
  // Before the first Setting: every configuration dialog opens with these
  // values once its opening sequence has run.
  void SetSettingsProfile(settings::SettingsProfile profile) { settingsProfile_ = std::move(profile); }
  // Called with each configuration dialog before it runs, so tests can put
  // their file choosers in its place.
  void SetConfigDialogSetup(std::function<void(settings::CConfigDlg&)> setup) { configSetup_ = std::move(setup); }

  // Switches the layout; a running session goes on. The view the user chooses
  // from the context menu is remembered for the next start, this one is not.
  void ShowView(MainView view);
  MainView View() const { return serviceView_ ? MainView::Service : MainView::Compact; }

  // How workers reach this dialog, safe to hold after it has closed.
  const std::shared_ptr<MainDialogLink>& Link() const { return link_; }
  // The device session the dialog runs.
  session::DeviceSession& Session() const { return *m_session; }

  // The port of the port list's selected item (an empty name with none); typed text is not read.
  session::PortEntry SelectedPort() const;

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

  // A stop request from outside (SIGTERM, Ctrl+C): the open dialogs are
  // closed and the program ends as the close box ends it, the session with
  // the reason "signal". On the user-interface thread.
  void EndOnStopRequest();

  // What the session told, on the user-interface thread (see MainDialogLink).
  void EnableTestControls(bool enable);
  void ShowStartButton(bool sessionRunning);
  void EnableColdStartButton(bool enable) { m_btnColdStart->setEnabled(enable); }
  void PanelChanged();

  // The status panel's place in client pixels: all zero until the compact
  // view's first paint computes it; the service view's own while that shows.
  const PanelRect& PanelArea() const { return m_panelRect; }

  // Painting of the status panel and the IMEI box.
  void OnPaint(QPainter& dc);
  void DrawPanelBackground(QPainter& dc);
  void DrawPanel(QPainter& dc);
  void DrawImeiBox(QPainter& dc);

 private:
  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;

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
  res::RichEditControl* m_richLog = nullptr;
  res::RichEditControl* m_richStatus = nullptr;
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

  QIcon m_hIcon;
  QPixmap m_bmpSky;
  QBrush m_brWhite;
  QBrush m_brRed;
  QBrush m_brBlue;
  QPen m_penRed;
  QPen m_penBlue;
  QPen m_penGreen;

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

  // Start and Stop of the device session.
  void OnStart();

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
  // Sends a test command, if a port is open, and moves the focus to the log pane.
  void SendTestCommand(const char* command);

  bool eventFilter(QObject* watched, QEvent* event) override;

  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // The port list as port discovery fills it.
  void InsertItem(int index, const PortItem& item) override;
  void SelectItem(int index) override;
  void RemoveItem(int index) override;
  void UpdateItem(int index, const PortItem& item) override;
  int ItemCount() const override;
  std::string ItemText(int index) const override;
  int SelectedItem() const override;

  void ShowCaption();
  void KeepOnScreen();
  void PlaceServiceControls();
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
  const std::shared_ptr<session::DeviceSession> m_session;
  QString aboutMenuText_;  // empty: no About item
  QString sessionMessage_;
  QString updateProgress_;
  QString recordsProblem_;
  bool serviceView_ = false;
  FileChooser chooseFirmware_;
  FileChooser chooseLogFile_;
  std::vector<QWidget*> serviceControls_;  // only the service view shows them
  PanelRect m_panelRect;
  PanelRect compactPanel_;  // the panel's place in the compact view, kept meanwhile
  std::unique_ptr<ServedWaitLook> waitLook_;
  std::unique_ptr<KeyboardLabelScanner> keyboardScanner_;
  UnitRecords records_;  // none unless SetRecords gave them
  session::EndReason endReason_ = session::EndReason::WindowClosed;  // of a session running as the dialog ends
  std::optional<settings::SettingsProfile> settingsProfile_;
  std::function<void(settings::CConfigDlg&)> configSetup_;
};

}  // namespace app
