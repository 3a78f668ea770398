#include "scan/scan_port_dlg.h"

#include <QPushButton>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "scan/scan_ports_thread.h"
#include "serial/com_port.h"

namespace scan {

// The dialog as the scan thread sees it: every call is carried out by the
// user-interface thread and fails once the dialog has closed.
class CScanPortDlg::View : public IScanPortView {
 public:
  View(platform::UiCalls::TargetHandle target, CScanPortDlg* dialog) : target_(std::move(target)), dialog_(dialog) {}

  bool GetItemCount(int* count) override {
    return target_->Call([&] { *count = dialog_->m_portList->count(); });
  }
  bool GetItemText(int index, std::string* text) override {
    return target_->Call([&] {
      QListWidgetItem* item = dialog_->m_portList->item(index);
      *text = item != nullptr ? item->text().toStdString() : std::string();
    });
  }
  bool ReplaceItem(int index, const std::string& text) override {
    return target_->Call([&] {
      delete dialog_->m_portList->takeItem(index);
      dialog_->m_portList->insertItem(index, QString::fromStdString(text));
    });
  }
  bool SetStatusText(const std::string& text) override {
    return target_->Call([&] { dialog_->m_status->setText(QString::fromStdString(text)); });
  }
  bool SetFoundIndex(int index) override {
    return target_->Call([&] { dialog_->m_foundIndex = index; });
  }

 private:
  const platform::UiCalls::TargetHandle target_;
  CScanPortDlg* const dialog_;
};

CScanPortDlg::CScanPortDlg(platform::UiCalls& ui, const QComboBox* mainPortList, QWidget* owner)
    : QDialog(owner), ui_(ui), target_(ui.OpenTarget()), mainPortList_(mainPortList) {
  res::BuildDialog(this, res::ScanPortDialogTemplate());
  setModal(true);
}

CScanPortDlg::~CScanPortDlg() { ui_.CloseTarget(target_); }

int CScanPortDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CScanPortDlg::DoDataExchange() {
  m_portList = res::Control<QListWidget>(this, res::IDC_LIST_SCAN_PORTS);
  m_status = res::Control<QLabel>(this, res::IDC_STATIC_SCAN_STATE);
}

bool CScanPortDlg::OnInitDialog() {
  DoDataExchange();
  connect(res::Control<QPushButton>(this, res::IDOK), &QPushButton::clicked, this, &CScanPortDlg::OnOK);

  // Over the main window: same left edge, 20 pixels lower.
  if (QWidget* main = parentWidget()) move(main->frameGeometry().left(), main->frameGeometry().top() + 20);

  for (int i = 0; i < mainPortList_->count(); ++i) {
    m_portList->addItem(QString::fromStdString(serial::PortNameFromSelection(mainPortList_->itemText(i).toStdString())));
  }
  m_foundIndex = -1;
  g_bScanRunning = true;
  auto view = std::make_shared<View>(target_, this);
  m_hScanThread = platform::WorkerThread::Start([view] { return ScanPortsThread(*view); });
  return true;
}

void CScanPortDlg::OnOK() {
  if (closing_) return;
  closing_ = true;
  g_bScanRunning = false;
  m_status->setText(QStringLiteral("Break scan."));
  ui_.WaitServing(*m_hScanThread, 3000);
  // The scan thread may still be finishing a port; from here on its calls to
  // this dialog are refused, so it ends without touching it.
  ui_.CloseTarget(target_);
  // Its progress text for that port may have replaced ours meanwhile.
  m_status->setText(QStringLiteral("Break scan."));
  done(res::IDOK);
}

}  // namespace scan
