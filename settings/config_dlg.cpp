#include "settings/config_dlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>

#include "res/dialog_builder.h"
#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "settings/choice_lists.h"
#include "settings/message_format.h"
#include "settings/set_refusal.h"

namespace settings {

namespace {

constexpr std::uint32_t kThreadEndWaitMs = 60000;

std::string TextBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '\x1A';
  return bytes;
}

}  // namespace

CConfigDlg::CConfigDlg(platform::UiCalls& ui, SettingsTiming timing)
    : ui_(ui),
      target_(ui.OpenTarget()),
      timing_(timing),
      chooseProfile_(ChooseProfileFile),
      reportProblem_(ReportProfileProblem),
      reportSaved_(ReportProfileSaved) {
  res::BuildDialog(this, res::ConfigDialogTemplate());
  setModal(true);
}

// A dialog that never ran its close sequence still lets go of its threads.
CConfigDlg::~CConfigDlg() {
  ui_.CloseTarget(target_);
  if (exchange_) exchange_->Close();
  if (worker_) worker_->Wait(kThreadEndWaitMs);
}

int CConfigDlg::RunModal(const platform::PortHandle& comPort) {
  // The exchange's texts are shown by the dialog's thread, and not at all once it has closed.
  exchange_ = MessageStoreExchange::Create(comPort, timing_, [this, target = target_](ShownField field,
                                                                                      const std::string& text) {
    target->Call([&] { ShowExchangeText(field, text); });
  });
  OnInitDialog();
  return exec();
}

void CConfigDlg::DoDataExchange() {
  m_btnSet = res::Control<QPushButton>(this, res::IDC_BTN_SET);
  m_btnLoad = res::Control<QPushButton>(this, res::IDC_BTN_LOAD);
  m_btnExit = res::Control<QPushButton>(this, res::IDC_BTN_EXIT);
}

// The handlers, in one place. Lists react to the user's pick only, never to
// the program's selections.
void CConfigDlg::MapMessages() {
  connect(res::FindCommand(this, res::ID_APP_EXIT), &QAction::triggered, this, &CConfigDlg::OnExit);
  connect(res::FindCommand(this, res::ID_CONFIG_SET), &QAction::triggered, this, &CConfigDlg::OnSet);
  connect(res::FindCommand(this, res::ID_CONFIG_LOAD), &QAction::triggered, this, &CConfigDlg::OnLoad);
  connect(m_btnSet, &QPushButton::clicked, this, &CConfigDlg::OnSet);
  connect(m_btnLoad, &QPushButton::clicked, this, &CConfigDlg::OnLoad);
  connect(m_btnExit, &QPushButton::clicked, this, &CConfigDlg::OnExit);
  for (const ChoiceList& list : ChoiceLists()) {
    auto* combo = res::Control<QComboBox>(this, list.listId);
    connect(combo, &QComboBox::activated, this, [this, id = list.listId](int row) { OnSelectionChange(id, row); });
    combo->installEventFilter(this);
  }
}

bool CConfigDlg::OnInitDialog() {
  DoDataExchange();
  MapMessages();
  for (const ChoiceList& list : ChoiceLists()) {
    auto* combo = res::Control<QComboBox>(this, list.listId);
    if (list.addedOrder.empty()) {
      for (const ChoiceRow& row : list.rows) combo->addItem(QString::fromLatin1(row.text));
    } else {
      for (const char* text : list.addedOrder) combo->addItem(QString::fromLatin1(text));
    }
    combo->setCurrentIndex(-1);  // adding the first row selects it
  }
  for (int id : {res::IDC_EDIT_DEVICE_IMEI, res::IDC_EDIT_FIRMWARE, res::IDC_EDIT_PROCESS, res::IDC_EDIT_STATE}) EnableControl(id, false);
  // Served waits, so the other windows keep painting (the wait hooks) but take no input.
  const OpeningOutcome opening = exchange_->Open(
      [this](platform::Event* const* events, std::size_t count, std::uint32_t ms) {
        return ui_.WaitServing(events, count, ms);
      });
  m_bSaving = false;
  if (identityShown_) identityShown_(opening.firmware, opening.imei);
  if (openingProfile_) ShowLoadedValues(openingProfile_->values);
  return true;
}

void CConfigDlg::OnSelectionChange(int listId, int row) { ApplyListSelection(*this, listId, row); }

void CConfigDlg::OnSet() {
  if (m_bSaving) return;
  // Nothing is disabled, deleted or sent for a Set that would lose settings.
  const SettingsValues values = ValuesShown(*this);
  const std::string refusal = RefuseSet(values);
  if (!refusal.empty()) {
    SetText(res::IDC_EDIT_STATE, refusal);
    return;
  }
  m_bSaving = true;
  StartWorker([values](MessageStoreExchange& exchange) { return exchange.Set(values); });
  EnableFieldsAndCommands(false);
}

void CConfigDlg::OnLoad() {
  if (m_bSaving) return;
  ClearFields(kAllFieldGroups);
  const SettingsValues start = LoadStartValues();
  ShowValues(*this, start);
  m_bSaving = true;
  StartWorker([start](MessageStoreExchange& exchange) { return exchange.Load(start); });
  EnableFieldsAndCommands(false);
  for (int id : {res::IDC_EDIT_DEVICE_IMEI, res::IDC_EDIT_FIRMWARE, res::IDC_EDIT_PROCESS, res::IDC_EDIT_STATE}) EnableControl(id, false);
}

void CConfigDlg::StartWorker(std::function<SettingsOutcome(MessageStoreExchange&)> command) {
  worker_ = platform::WorkerThread::Start([command = std::move(command), exchange = exchange_, target = target_,
                                           dialog = this] {
    const SettingsOutcome outcome = command(*exchange);
    // Handled from the dialog's event loop, not inside whatever call or wait serves this one.
    target->Call([&] {
      QMetaObject::invokeMethod(dialog, [dialog, outcome] { dialog->OnSaveDone(outcome); }, Qt::QueuedConnection);
    });
    return 1u;
  });
}

// Every field ends enabled, whatever the report mode had disabled; picking the
// mode again applies its rules.
void CConfigDlg::OnSaveDone(const SettingsOutcome& outcome) {
  m_bSaving = false;
  if (outcome.command == SettingsOutcome::Command::Load) ShowValues(*this, outcome.values);
  EnableFieldsAndCommands(true);
  if (commandEnded_) commandEnded_(outcome);
  if (closeWhenDone_) OnClose();
}

void CConfigDlg::EndOnStopRequest() {
  if (exchange_) exchange_->stopAsked = true;
  closeWhenDone_ = true;
  OnClose();
}

void CConfigDlg::ShowLoadedValues(const SettingsValues& values) {
  ShowValues(*this, values);
  EnableFieldsAndCommands(true);
}

void CConfigDlg::ShowExchangeText(ShownField field, const std::string& text) {
  static constexpr int kControls[] = {res::IDC_EDIT_FIRMWARE, res::IDC_EDIT_DEVICE_IMEI, res::IDC_EDIT_PROCESS, res::IDC_EDIT_STATE};
  SetText(kControls[static_cast<int>(field)], text);
}

void CConfigDlg::EnableFieldsAndCommands(bool enable) {
  for (int group = 1; group <= kMessageCount; ++group) EnableFieldGroup(group, enable);
  for (int id : {res::IDC_BTN_SET, res::IDC_BTN_LOAD, res::IDC_BTN_EXIT, res::IDC_COMBO_ECHO}) EnableControl(id, enable);
  EnableMenuBar(enable);
}

void CConfigDlg::OnExit() {
  if (CloseSequence()) done(res::IDOK);
}

void CConfigDlg::OnClose() {
  if (CloseSequence()) done(res::IDCANCEL);
}

bool CConfigDlg::CloseSequence() {
  if (m_bSaving) return false;
  exchange_->Close();
  // A worker has told the dialog it is done; only its last steps remain.
  if (worker_) {
    ui_.WaitServing(*worker_, kThreadEndWaitMs);
    worker_ = nullptr;
  }
  ui_.CloseTarget(target_);
  return true;
}

void CConfigDlg::ClearFields(unsigned groups) {
  for (int k = 1; k <= kMessageCount; ++k) {
    if (groups & (1u << (k - 1))) {
      for (int id : GroupClearedControls(k)) SetText(id, {});
    }
  }
}

void CConfigDlg::EnableFieldGroup(int group, bool enable) {
  for (int id : GroupControls(group)) EnableControl(id, enable);
}

void CConfigDlg::EnableMenuBar(bool enable) {
  for (QAction* popup : res::DialogMenuBar(this)->actions()) popup->setEnabled(enable);
}

std::string CConfigDlg::GetText(int controlId) {
  QWidget* control = res::FindControl(this, controlId);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return TextBytes(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(control)) return TextBytes(combo->currentText());
  if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) return TextBytes(multiLine->toPlainText());
  return {};
}

void CConfigDlg::SetText(int controlId, const std::string& text) {
  const QString value = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  QWidget* control = res::FindControl(this, controlId);
  // An edit shows a value from its start, as a user reads it.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
    edit->setCursorPosition(0);
  }
  if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setEditText(value);
  if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) multiLine->setPlainText(value);
}

void CConfigDlg::SelectRow(int listId, int row) {
  auto* combo = res::Control<QComboBox>(this, listId);
  const bool inList = row >= 0 && row < combo->count();
  combo->setCurrentIndex(inList ? row : -1);
  combo->setEditText(inList ? combo->itemText(row) : QString());
}

void CConfigDlg::EnableControl(int controlId, bool enable) {
  if (QWidget* control = res::FindControl(this, controlId)) control->setEnabled(enable);
}

// Enter presses a focused button, as a dialog's buttons take it; anywhere else
// it is the dialog's OK command.
void CConfigDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QDialog::keyPressEvent(event);
  if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
    button->click();
  } else {
    accept();
  }
}

// Text typed into a list's edit part changes no field: when the list loses the
// focus it shows its selected row again (or nothing), so what a list shows is
// what a Set sends.
bool CConfigDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    if (auto* combo = qobject_cast<QComboBox*>(watched)) {
      const int row = combo->currentIndex();
      combo->setEditText(row >= 0 ? combo->itemText(row) : QString());
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace settings
