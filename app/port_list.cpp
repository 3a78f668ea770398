// The port list: the cables found at start-up, then followed as they come and go.
#include "app/main_dlg.h"

namespace app {

namespace {

// How often the attached cables are looked at while the tool is idle. A poll,
// rather than a watch on /dev, also catches the stable name that the device
// manager links a moment after the port appears, and a simulated tracker,
// which lives outside /dev.
constexpr int kCableWatchMs = 1000;

// Where an item keeps its port.
constexpr int kPortNameRole = Qt::UserRole;
constexpr int kStableNameRole = Qt::UserRole + 1;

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
  if (m_session->m_hComPort || scanning_ || UpdateRunning()) return;
  cablePorts_.Follow(cables_(), static_cast<int>(extraPorts_.names.size()), *this);
}

void CMainDlg::InsertItem(int index, const PortItem& item) {
  m_comboPort->insertItem(index, QString::fromStdString(item.text));
  UpdateItem(index, item);
}

void CMainDlg::UpdateItem(int index, const PortItem& item) {
  m_comboPort->setItemData(index, QString::fromStdString(item.port.name), kPortNameRole);
  m_comboPort->setItemData(index, QString::fromStdString(item.port.stableName), kStableNameRole);
  const QString tip = QString::fromStdString(item.toolTip);
  m_comboPort->setItemData(index, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
  if (index == m_comboPort->currentIndex()) m_comboPort->setToolTip(tip);
}

session::PortEntry CMainDlg::SelectedPort() const {
  const int selected = m_comboPort->currentIndex();
  if (selected < 0) return {};
  return {m_comboPort->itemData(selected, kPortNameRole).toString().toStdString(),
          m_comboPort->itemData(selected, kStableNameRole).toString().toStdString()};
}

void CMainDlg::SelectItem(int index) { m_comboPort->setCurrentIndex(index); }

void CMainDlg::RemoveItem(int index) { m_comboPort->removeItem(index); }

int CMainDlg::ItemCount() const { return m_comboPort->count(); }

std::string CMainDlg::ItemText(int index) const { return m_comboPort->itemText(index).toStdString(); }

int CMainDlg::SelectedItem() const { return m_comboPort->currentIndex(); }

}  // namespace app
