// The Update button: choose an image, ask the tracker for its loader, send the image.
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>

#include <algorithm>

#include "app/main_dlg.h"
#include "firmware/send_file.h"
#include "firmware/update_flow.h"
#include "platform/tick.h"

namespace app {

namespace {

const QString kAllFilesFilter = QStringLiteral("All Files (*.*)");

// "*.*" means every file to the user, but matches only names with a dot here:
// when "All Files (*.*)" is chosen, the list shows names without one too. Only
// the dialog's own list is affected, after it has applied the filter itself.
void ListEveryFileUnderAllFiles(QFileDialog& chooser) {
  auto* types = chooser.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* files = chooser.findChild<QFileSystemModel*>();
  if (types == nullptr || files == nullptr) return;
  QObject::connect(types, &QComboBox::activated, files, [&chooser, files] {
    if (chooser.selectedNameFilter() == kAllFilesFilter) files->setNameFilters({QStringLiteral("*")});
  });
}

}  // namespace

QString ChooseFirmwareImage(QWidget* owner) {
  QFileDialog chooser(owner, QStringLiteral("Open a firmware file for QZ380"), QString(),
                      QStringLiteral("Firmware Files (*.bin);;") + kAllFilesFilter);
  chooser.setFileMode(QFileDialog::ExistingFile);
  ListEveryFileUnderAllFiles(chooser);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return QString();
  return chooser.selectedFiles().first();
}

bool CMainDlg::UpdateRunning() {
  return std::any_of(updateWorkers_.begin(), updateWorkers_.end(),
                     [](const platform::ThreadHandle& worker) { return !worker->HasEnded(); });
}

bool CMainDlg::WaitForUpdates(std::uint32_t milliseconds) {
  const std::uint32_t start = platform::GetTickCount();
  for (const platform::ThreadHandle& worker : updateWorkers_) {
    const std::uint32_t spent = platform::GetTickCount() - start;
    if (!ui_.WaitServing(*worker, spent < milliseconds ? milliseconds - spent : 0)) return false;
  }
  return true;
}

void CMainDlg::OnUpdateFirmware() {
  const QString chosen = chooseFirmware_(this);
  if (chosen.isEmpty()) return;
  const std::string path = chosen.toStdString();
  // The loader, once asked for, waits for an image: an image that cannot be
  // sent leaves the tracker alone, and the worker reports the failure.
  if (firmware::ImageCanBeSent(path.c_str())) firmware::SendUpdateRequest(SelectedPort().name.c_str());
  std::erase_if(updateWorkers_, [](const platform::ThreadHandle& worker) { return worker->HasEnded(); });
  updateWorkers_.push_back(
      platform::WorkerThread::Start([link = link_, path] { return firmware::UpdateFirmwareThread(*link, path); }));
  m_richStatus->setFocus();
  m_btnStart->setEnabled(false);
  m_btnScan->setEnabled(false);
}

}  // namespace app
