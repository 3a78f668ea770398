#include "app/main_dlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/about_dlg.h"
#include "app/records_dlg.h"
#include "records/session_recording.h"
#include "res/dialog_builder.h"
#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "res/service_view.h"
#include "serial/com_port.h"
#include "scan/scan_port_dlg.h"

namespace app {

CMainDlg::CMainDlg(platform::UiCalls& ui, ExtraPorts extraPorts, UsbSerialSource cables, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      target_(ui.OpenTarget()),
      extraPorts_(std::move(extraPorts)),
      cables_(std::move(cables)),
      link_(std::make_shared<MainDialogLink>(target_, this)),
      m_session(std::make_shared<session::DeviceSession>(session::SessionHost{
          [&ui](platform::WorkerThread& thread, std::uint32_t ms) { return ui.WaitServing(thread, ms); },
          // Queued behind what the dialog does now; dropped once the dialog has closed.
          [target = target_, this](std::function<void()> fn) {
            target->Call([&] { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); });
          }})),
      chooseFirmware_(ChooseFirmwareImage),
      chooseLogFile_(ChooseLogFile) {
  m_session->AddObserver(link_);
  res::BuildDialog(this, res::MainDialogTemplate());
  m_hIcon = res::ApplicationIcon();
  OnInitDialog();
  waitLook_ = std::make_unique<ServedWaitLook>(ui_, m_btnStart);
  keyboardScanner_ = std::make_unique<KeyboardLabelScanner>(
      this, [this] { return m_session->Running(); }, [this](const std::string& label) { OnKeyboardLabel(label); });
  ShowView(RememberedView());
}

// Destroying the window ends a running session first.
CMainDlg::~CMainDlg() {
  OnDestroy();
  keyboardScanner_.reset();
  waitLook_.reset();
  ui_.CloseTarget(target_);
}

void CMainDlg::DoDataExchange() {
  m_btnSetting = res::Control<QPushButton>(this, res::IDC_BTN_SETTING);
  m_editSerialNo = res::Control<QPlainTextEdit>(this, res::IDC_EDIT_SERIAL_NO);
  m_btnColdStart = res::Control<QPushButton>(this, res::IDC_BTN_COLD_START);
  m_editImei = res::Control<QLineEdit>(this, res::IDC_EDIT_IMEI);
  m_btnVibOff = res::Control<QPushButton>(this, res::IDC_BTN_VIB_OFF);
  m_btnVibOn = res::Control<QPushButton>(this, res::IDC_BTN_VIB_ON);
  m_btnUpdate = res::Control<QPushButton>(this, res::IDC_BTN_UPDATE);
  m_editVibCount = res::Control<QLineEdit>(this, res::IDC_EDIT_VIB_COUNT);
  m_editKeyCount = res::Control<QLineEdit>(this, res::IDC_EDIT_KEY_COUNT);
  m_editGpsVersion2 = res::Control<QLineEdit>(this, res::IDC_EDIT_GPS_VERSION2);
  m_editGpsVersion = res::Control<QLineEdit>(this, res::IDC_EDIT_GPS_VERSION);
  m_btnScan = res::Control<QPushButton>(this, res::IDC_BTN_SCAN);
  m_btnStart = res::Control<QPushButton>(this, res::IDC_BTN_START);
  m_richLog = res::Control<res::RichEditControl>(this, res::IDC_RICH_LOG);
  m_richStatus = res::Control<res::RichEditControl>(this, res::IDC_RICH_STATUS);
  m_btnGsmModuleVer = res::Control<QPushButton>(this, res::IDC_BTN_GSM_MODULE_VER);
  m_btnGsmLedOn = res::Control<QPushButton>(this, res::IDC_BTN_GSM_LED_ON);
  m_btnFirmwareVer = res::Control<QPushButton>(this, res::IDC_BTN_FIRMWARE_VER);
  m_btnStatusLedOn = res::Control<QPushButton>(this, res::IDC_BTN_STATUS_LED_ON);
  m_btnStatusLedOff = res::Control<QPushButton>(this, res::IDC_BTN_STATUS_LED_OFF);
  m_btnGsmOn = res::Control<QPushButton>(this, res::IDC_BTN_GSM_ON);
  m_btnGsmOff = res::Control<QPushButton>(this, res::IDC_BTN_GSM_OFF);
  m_btnGpsOn = res::Control<QPushButton>(this, res::IDC_BTN_GPS_ON);
  m_btnGpsOff = res::Control<QPushButton>(this, res::IDC_BTN_GPS_OFF);
  m_comboPort = res::Control<QComboBox>(this, res::IDC_COMBO_PORT);
}

// The handlers of the dialog's controls, in one place and in map order, then
// those of the service view's own. The system menu and paint entries are
// contextMenuEvent and paintEvent; the destroy entry runs from the destructor.
void CMainDlg::MapMessages() {
  connect(m_btnScan, &QPushButton::clicked, this, &CMainDlg::OnScanPorts);
  connect(m_btnStart, &QPushButton::clicked, this, &CMainDlg::OnStart);
  connect(m_btnGpsOn, &QPushButton::clicked, this, &CMainDlg::OnGpsOn);
  connect(m_btnGpsOff, &QPushButton::clicked, this, &CMainDlg::OnGpsOff);
  connect(m_btnGsmLedOn, &QPushButton::clicked, this, &CMainDlg::OnGsmLedOn);
  connect(m_btnGsmOn, &QPushButton::clicked, this, &CMainDlg::OnGsmOn);
  connect(m_btnGsmOff, &QPushButton::clicked, this, &CMainDlg::OnGsmOff);
  connect(m_btnStatusLedOn, &QPushButton::clicked, this, &CMainDlg::OnStatusLedOn);
  connect(m_btnStatusLedOff, &QPushButton::clicked, this, &CMainDlg::OnStatusLedOff);
  connect(m_btnGsmModuleVer, &QPushButton::clicked, this, &CMainDlg::OnGsmModuleVer);
  connect(m_btnFirmwareVer, &QPushButton::clicked, this, &CMainDlg::OnFirmwareVer);
  connect(m_btnUpdate, &QPushButton::clicked, this, &CMainDlg::OnUpdateFirmware);
  connect(m_btnVibOn, &QPushButton::clicked, this, &CMainDlg::OnVibOn);
  connect(m_btnVibOff, &QPushButton::clicked, this, &CMainDlg::OnVibOff);
  connect(m_btnColdStart, &QPushButton::clicked, this, &CMainDlg::OnColdStart);
  connect(m_editSerialNo, &QPlainTextEdit::textChanged, this, &CMainDlg::OnUpdateSerialNo);
  m_editSerialNo->installEventFilter(this);  // its focus-in: OnSetFocusSerialNo
  connect(res::Control<QPushButton>(this, res::IDC_BTN_BUTTON1), &QPushButton::clicked, this, &CMainDlg::OnButton1);
  connect(res::Control<QPushButton>(this, res::IDC_BTN_SAVE_LOG), &QPushButton::clicked, this, &CMainDlg::OnSaveLog);
  connect(res::Control<QPushButton>(this, res::IDC_BTN_CLEAR_LOG), &QPushButton::clicked, this, &CMainDlg::OnClearLog);
  connect(m_btnSetting, &QPushButton::clicked, this, &CMainDlg::OnSetting);
}

bool CMainDlg::OnInitDialog() {
  DoDataExchange();
  AddServiceViewControls();
  MapMessages();
  // X11 and Wayland give a program no system menu of its own: the About item
  // lives in the dialog's context menu instead.
  aboutMenuText_ = QString::fromUtf8(res::AboutMenuItemText());
  setWindowIcon(m_hIcon);
  FindProlificPorts();
  for (const std::string& name : extraPorts_.names) {
    InsertItem(0, PortItem{name, {serial::PortNameFromSelection(name), ""}, ""});
    SelectItem(0);
  }
  const int selected = m_comboPort->currentIndex();
  InsertItem(m_comboPort->count(), PortItem{"COM1:", {"COM1", ""}, ""});
  m_comboPort->setCurrentIndex(selected);  // adding selects nothing (a combo box picks its first item)
  m_bmpSky = res::SkyViewBitmap();
  m_brWhite = QBrush(QColor(255, 255, 255));
  m_brRed = QBrush(QColor(255, 0, 0));
  m_brBlue = QBrush(QColor(0, 0, 255));
  m_penBlue = QPen(QBrush(QColor(0, 0, 255)), 2, Qt::DashLine);
  m_penRed = QPen(QBrush(QColor(255, 0, 0)), 2, Qt::DashLine);
  m_penGreen = QPen(QBrush(QColor(0, 125, 0)), 2, Qt::DashLine);
  return true;
}

void CMainDlg::OnSysCommand(unsigned id, long) {
  if ((id & 0xFFF0) == res::IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
  }
  // Every other system command is the window manager's.
}

void CMainDlg::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  OnPaint(dc);
}

// The window's menu: the view to show, and the About box.
void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* service = menu.addAction(QStringLiteral("Service view"));
  service->setCheckable(true);
  service->setChecked(serviceView_);
  connect(service, &QAction::toggled, this, [this](bool on) {
    const MainView view = on ? MainView::Service : MainView::Compact;
    ShowView(view);
    RememberView(view);
  });
  if (records_.service) menu.addAction(QStringLiteral("Records..."), this, &CMainDlg::OnRecords);
  if (!aboutMenuText_.isEmpty()) menu.addAction(aboutMenuText_, this, [this] { OnSysCommand(res::IDM_ABOUTBOX, 0); });
  menu.exec(event->globalPos());
}

void CMainDlg::SetRecords(const UnitRecords& records) {
  records_ = records;
  link_->SetRecorder(records.recorder);
  // The answer of "passed before" comes on the records' worker, maybe after the session has gone.
  m_session->AddObserver(std::make_shared<records::SessionRecording>(
      records.recorder, records.service, [session = std::weak_ptr(m_session)](const std::string& line) {
        if (const auto s = session.lock()) s->AppendLine(line, platform::kRed);
      }));
}

// The records window reads through the worker; a running session goes on meanwhile.
void CMainDlg::OnRecords() {
  RecordsDlg window(ui_, *records_.service, this);
  window.exec();
}

// Enter is the dialog's OK command, as in any dialog without a default button:
// a focused push button takes it as a click, a multi-line box keeps it, and
// anywhere else it ends the dialog, but not during a session: a label typed
// by hand, or a scanner too slow to count as one, ends with Enter, and would
// end the session with it. Esc and the close box still end it.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QDialog::keyPressEvent(event);
  QWidget* focused = focusWidget();
  if (auto* button = qobject_cast<QPushButton*>(focused)) {
    button->click();
  } else if (qobject_cast<QTextEdit*>(focused) == nullptr && qobject_cast<QPlainTextEdit*>(focused) == nullptr &&
             !m_session->Running()) {
    accept();
  }
}

QString CMainDlg::Caption() const { return QString::fromUtf8(res::MainDialogTemplate().caption); }

void CMainDlg::ShowSessionMessage(const QString& message) {
  sessionMessage_ = message;
  ShowCaption();
}

void CMainDlg::ShowUpdateProgress(const QString& progress) {
  updateProgress_ = progress;
  ShowCaption();
}

void CMainDlg::ShowRecordsProblem(const QString& problem) {
  recordsProblem_ = problem;
  ShowCaption();
}

// The service view shows the session log, so its caption carries no session
// message; a records problem, which outlasts the session, stays in both.
void CMainDlg::ShowCaption() {
  const QString& addition = !updateProgress_.isEmpty() ? updateProgress_
                            : serviceView_             ? QString()
                                                       : sessionMessage_;
  QString caption = Caption();
  for (const QString& part : {addition, recordsProblem_}) {
    if (!part.isEmpty() && !caption.endsWith(part)) caption += QStringLiteral(" - ") + part;
  }
  setWindowTitle(caption);
}

void CMainDlg::OnScanPorts() {
  scan::CScanPortDlg scan(ui_, m_comboPort, this);
  scanning_ = true;
  scan.DoModal();
  scanning_ = false;
  const int found = scan.m_foundIndex;
  if (found >= 0 && found < m_comboPort->count()) m_comboPort->setCurrentIndex(found);
}

// The configuration dialog borrows the session's port; the session's reader
// leaves it alone meanwhile. What it shows of the tracker and each Load and
// Set reach the unit's record.
void CMainDlg::OnSetting() {
  settings::CConfigDlg config(ui_);
  config.SetIdentityListener(
      [session = m_session](const std::string& firmware, const std::string&) { session->FirmwareSeen(firmware); });
  config.SetCommandListener([recorder = records_.recorder](const settings::SettingsOutcome& outcome) {
    if (recorder) recorder->SettingsExchanged(SettingsEntry(outcome));
  });
  if (settingsProfile_) config.UseOpeningProfile(*settingsProfile_);
  if (configSetup_) configSetup_(config);
  m_session->PauseReader(true);
  config.RunModal(m_session->m_hComPort);
  m_session->PauseReader(false);
}

}  // namespace app
