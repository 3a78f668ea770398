#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <atomic>
#include <memory>

#include "platform/thread.h"
#include "platform/ui_calls.h"

namespace scan {

// The "Scan COM Port" dialog: tries every port of the main dialog's list and
// shows the outcome of each; m_foundIndex tells the main dialog which port to
// select once the dialog has closed.
class CScanPortDlg : public QDialog {
 public:
  CScanPortDlg(platform::UiCalls& ui, const QComboBox* mainPortList, QWidget* owner);
  ~CScanPortDlg() override;

  // Initialises the dialog and runs it modally.
  int DoModal();

  QListWidget* m_portList = nullptr;
  QLabel* m_status = nullptr;
  std::atomic<int> m_foundIndex{-1};
  platform::ThreadHandle m_hScanThread;

 protected:
  void DoDataExchange();
  bool OnInitDialog();
  void OnOK();
  // OK and Esc both stop the scan and wait for it before the dialog goes.
  void accept() override { OnOK(); }
  void reject() override { OnOK(); }

 private:
  class View;
  platform::UiCalls& ui_;
  const platform::UiCalls::TargetHandle target_;
  const QComboBox* const mainPortList_;
  bool closing_ = false;
};

}  // namespace scan
