#pragma once
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_port.h"
#include "platform/thread.h"
#include "platform/ui_calls.h"
#include "settings/settings_exchange.h"
#include "settings/settings_fields.h"

class QPushButton;

// The configuration dialog (131, with menu 132): the tracker's firmware
// version and IMEI, its 31 settings fields, and the commands Load, Set and
// Exit. It borrows the session's port and is its only reader while open.
class CConfigDlg : public QDialog, public IConfigControls {
 public:
  explicit CConfigDlg(platform::UiCalls& ui, SettingsTiming timing = {});
  ~CConfigDlg() override;

  // Borrows the session's port (the main dialog's m_hComPort), runs the
  // dialog modally and returns its result once it has closed.
  virtual int RunModal(const platform::PortHandle& comPort);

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
  void OnSaveDone();
  void OnExit();
  void OnClose();
  // Stops the listener and lets go of the dialog's threads; false, with
  // nothing done, while a Set or a Load runs.
  bool CloseSequence();
  void ClearFields(unsigned groups);  // bit k-1: the fields of message k
  void EnableFieldGroup(int group, bool enable);
  void EnableMenuBar(bool enable);
  void ApplyLoadDefaults();

  // Enter ends the dialog as Exit does; Esc and the close box as the close
  // sequence does. Neither while a Set or a Load runs.
  void accept() override { OnExit(); }
  void reject() override { OnClose(); }
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Link;
  void StartWorker(std::uint32_t (*routine)(std::shared_ptr<SettingsExchange>));
  // The four field groups, Set, Load and Exit with the echo list (which
  // belongs to no group), and the menu bar: off while a Set or a Load runs.
  void EnableFieldsAndCommands(bool enable);

  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;
  const std::shared_ptr<SettingsExchange> exchange_;
  platform::PortHandle& m_hPort;
  std::atomic<bool>& m_bListening;
  platform::ThreadHandle m_hListenThread;
  int m_bSaving = 0;
  bool loading_ = false;
  platform::ThreadHandle worker_;  // the last Set or Load
  QPushButton* m_btnSet = nullptr;
  QPushButton* m_btnLoad = nullptr;
  QPushButton* m_btnExit = nullptr;
};
