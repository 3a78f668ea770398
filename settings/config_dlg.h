#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_port.h"
#include "platform/thread.h"
#include "platform/ui_calls.h"
#include "settings/message_store_exchange.h"
#include "settings/settings_outcome.h"
#include "settings/settings_profile.h"
#include "settings/settings_view.h"

class QPushButton;

namespace settings {

// The configuration dialog (131, with menu 132): the tracker's firmware
// version and IMEI, its 31 settings fields, and the commands Load, Set and
// Exit. It borrows the session's port and is its only reader while open. Its
// edits show the settings values; a Set takes the values they show, a Load
// and a profile put values in, and the exchange with the tracker runs on
// those values without touching a control.
class CConfigDlg : public QDialog, public IConfigControls {
 public:
  explicit CConfigDlg(platform::UiCalls& ui, SettingsTiming timing = {});
  ~CConfigDlg() override;

  // A stop request from outside (SIGTERM): a Set ends before its next
  // message, and the dialog closes as the close box would, at once or as
  // soon as its Set or Load has ended.
  void EndOnStopRequest();

  // Borrows the session's port (the main dialog's m_hComPort), runs the
  // dialog modally and returns its result once it has closed.
  int RunModal(const platform::PortHandle& comPort);

  // Set before RunModal; on the dialog's thread. What the dialog tells of its
  // tracker, for the unit's record: the identity once the opening sequence
  // has run, and each Set and Load once it has ended.
  using IdentityShown = std::function<void(const std::string& firmware, const std::string& imei)>;
  using CommandEnded = std::function<void(const SettingsOutcome& outcome)>;
  void SetIdentityListener(IdentityShown listener) { identityShown_ = std::move(listener); }
  void SetCommandListener(CommandEnded listener) { commandEnded_ = std::move(listener); }
  // Values put into the fields once the opening sequence has run, ready for Set.
  void UseOpeningProfile(SettingsProfile profile) { openingProfile_ = std::move(profile); }

  // How "Open profile..." and "Save profile..." of the context menu ask for
  // the file (empty: cancelled), how the dialog tells why a profile was not
  // opened or saved, and where one was saved; Qt's file dialogs and message
  // boxes unless replaced.
  enum class ProfileUse { Open, Save };
  using ProfileChooser = std::function<QString(QWidget* owner, ProfileUse use)>;
  using ProblemReport = std::function<void(QWidget* owner, ProfileUse use, const QString& text)>;
  using SavedReport = std::function<void(QWidget* owner, const QString& path)>;
  void SetProfileChooser(ProfileChooser chooser) { chooseProfile_ = std::move(chooser); }
  void SetProblemReport(ProblemReport report) { reportProblem_ = std::move(report); }
  void SetSavedReport(SavedReport report) { reportSaved_ = std::move(report); }

  // The controls, by ID, on the dialog's thread. Texts are bytes, one per
  // character; a character that is not Latin-1 reads as SUB (0x1A), which a
  // Set refuses, rather than as a question mark that it would send.
  std::string GetText(int controlId) override;
  void SetText(int controlId, const std::string& text) override;
  void SelectRow(int listId, int row) override;
  void EnableControl(int controlId, bool enable) override;

 protected:
  void DoDataExchange();
  bool OnInitDialog();
  void MapMessages();
  void OnSelectionChange(int listId, int row);
  void OnSet();
  void OnLoad();
  void OnSaveDone(const SettingsOutcome& outcome);
  void OnExit();
  void OnClose();

  // Stops the listener and lets go of the dialog's threads; false, with
  // nothing done, while a Set or a Load runs.
  bool CloseSequence();
  void ClearFields(unsigned groups);  // bit k-1: the fields of message k
  static constexpr unsigned kAllFieldGroups = (1u << kMessageCount) - 1;
  void EnableFieldGroup(int group, bool enable);
  void EnableMenuBar(bool enable);

  // Enter ends the dialog as Exit does; Esc and the close box as the close
  // sequence does. Neither while a Set or a Load runs.
  void accept() override { OnExit(); }
  void reject() override { OnClose(); }
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The dialog's own menu: "Save profile..." and "Open profile...".
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Puts a profile's values into the fields; nothing is sent.
  void OnOpenProfile();
  // Saves the fields as a profile, unless a Set would refuse them.
  void OnSaveProfile();

 private:
  // Runs the command on a worker; the dialog is told its outcome once it has ended.
  void StartWorker(std::function<SettingsOutcome(MessageStoreExchange&)> command);
  // The four field groups, Set, Load and Exit with the echo list (which
  // belongs to no group), and the menu bar: off while a Set or a Load runs.
  void EnableFieldsAndCommands(bool enable);
  // Shows values that came from the tracker or a profile: every field
  // enabled, as a Load leaves them, whatever the report mode would disable.
  void ShowLoadedValues(const SettingsValues& values);
  // Shows a text of the exchange in its field.
  void ShowExchangeText(ShownField field, const std::string& text);

  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;
  const SettingsTiming timing_;
  std::shared_ptr<MessageStoreExchange> exchange_;  // from RunModal on
  // A Set or a Load runs (Load is guarded like Set: the dialog must outlive its worker).
  bool m_bSaving = false;
  bool closeWhenDone_ = false;  // a stop request came while a Set or Load ran
  platform::ThreadHandle worker_;  // the last Set or Load
  QPushButton* m_btnSet = nullptr;
  QPushButton* m_btnLoad = nullptr;
  QPushButton* m_btnExit = nullptr;
  IdentityShown identityShown_;
  CommandEnded commandEnded_;
  std::optional<SettingsProfile> openingProfile_;
  ProfileChooser chooseProfile_;
  ProblemReport reportProblem_;
  SavedReport reportSaved_;
};

// Qt's file dialog for a profile: "Open profile" or "Save profile", files *.ini.
QString ChooseProfileFile(QWidget* owner, CConfigDlg::ProfileUse use);
// A warning box titled like the menu item.
void ReportProfileProblem(QWidget* owner, CConfigDlg::ProfileUse use, const QString& text);
// A box titled "Save profile" that names the file saved.
void ReportProfileSaved(QWidget* owner, const QString& path);

}  // namespace settings
