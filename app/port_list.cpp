// The port list: the cables found at start-up, then followed as they come and go.
#include "app/main_dlg.h"

namespace {

// How often the attached cables are looked at while the tool is idle. A poll,
// rather than a watch on /dev, also catches the stable name that the device
// manager links a moment after the port appears, and a simulated tracker,
// which lives outside /dev.
constexpr int kCableWatchMs = 1000;

}  // namespace

void CMainDlg::FindProlificPorts() {
  if (!cables_) return;
  // The closed list shows the selected entry's tooltip too.
  connect(m_comboPort, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_comboPort->setToolTip(m_comboPort->itemData(index, Qt::ToolTipRole).toString()); });
  cablePorts_.Follow(cables_(), 0, *this);
  connect(&cableWatch_, &QTimer::timeout, this, &CMainDlg::FollowCables);
  cableWatch_.start(kCableWatchMs);
}

// A session, an update and a scan each rely on the list as it stood when they
// began (the update worker reads the selection, the scan walks the items).
void CMainDlg::FollowCables() {
  if (m_hComPort || scanning_ || UpdateRunning()) return;
  cablePorts_.Follow(cables_(), static_cast<int>(extraPorts_.names.size()), *this);
}

void CMainDlg::InsertItem(int index, const std::string& text) {
  m_comboPort->insertItem(index, QString::fromStdString(text));
}

void CMainDlg::SelectItem(int index) { m_comboPort->setCurrentIndex(index); }

void CMainDlg::RemoveItem(int index) { m_comboPort->removeItem(index); }

void CMainDlg::SetItemToolTip(int index, const std::string& text) {
  m_comboPort->setItemData(index, QString::fromStdString(text), Qt::ToolTipRole);
  if (index == m_comboPort->currentIndex()) m_comboPort->setToolTip(QString::fromStdString(text));
}

int CMainDlg::ItemCount() const { return m_comboPort->count(); }

std::string CMainDlg::ItemText(int index) const { return m_comboPort->itemText(index).toStdString(); }

int CMainDlg::SelectedItem() const { return m_comboPort->currentIndex(); }
