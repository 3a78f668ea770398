// The compact and the service view of the main dialog, and the user's choice
// between them.
#include <QGroupBox>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <algorithm>
#include <string_view>

#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "res/service_view.h"

namespace app {

namespace {

const QString kServiceViewSetting = QStringLiteral("mainWindow/serviceView");

QSettings ToolSettings() { return QSettings(QStringLiteral("qz380test"), QStringLiteral("qz380test")); }

// Where the view puts a control of the template: by its ID, or by its text
// for a static one; null when it has no place there.
const res::ControlPlacement* PlacementOf(const res::ViewTemplate& view, const res::ControlTemplate& control) {
  for (const res::ControlPlacement& p : view.placements) {
    if (p.id == control.id && (p.id != res::IDC_STATIC || std::string_view(p.text) == control.text)) return &p;
  }
  return nullptr;
}

// Where a control of the service view stands when the view is `grown` pixels
// taller than the template: what reaches below the least height grows with it.
QRect ServiceControlRect(const res::ControlTemplate& placed, int grown) {
  QRect rect = res::ControlRect(res::MainDialogTemplate(), placed);
  if (placed.y + placed.cy > res::ServiceViewTemplate().minCy) rect.setBottom(rect.bottom() + grown);
  return rect;
}

QSize ServiceViewSize(int cy) { return res::PixelRect(res::MainDialogTemplate(), 0, 0, res::ServiceViewTemplate().cx, cy).size(); }

}  // namespace

MainView RememberedView() {
  return ToolSettings().value(kServiceViewSetting, false).toBool() ? MainView::Service : MainView::Compact;
}

void RememberView(MainView view) { ToolSettings().setValue(kServiceViewSetting, view == MainView::Service); }

void CMainDlg::AddServiceViewControls() {
  for (const res::ControlTemplate& c : res::ServiceViewTemplate().controls)
    serviceControls_.push_back(AddControl(this, res::MainDialogTemplate(), c));
}

PanelRect ServicePanelRect() {
  const res::ViewTemplate& view = res::ServiceViewTemplate();
  const QRect area = res::PixelRect(res::MainDialogTemplate(), view.panelX, view.panelY, view.panelCx, view.panelCy);
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}


void CMainDlg::ShowView(MainView view) {
  const bool service = view == MainView::Service;
  if (service == serviceView_) return;
  const res::DialogTemplate& units = res::MainDialogTemplate();
  const res::ViewTemplate& serviceView = res::ServiceViewTemplate();
  const std::vector<QWidget*> controls = res::TemplateControls(this);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const res::ControlTemplate& placed = units.controls[i];
    const res::ControlPlacement* p = PlacementOf(serviceView, placed);
    controls[i]->setGeometry(res::ControlRect(units, placed));
    controls[i]->setVisible(service ? p != nullptr && !p->hidden : placed.visible);
    if (placed.id == res::IDC_STATIC) controls[i]->setEnabled(service || placed.enabled);
  }
  for (QWidget* w : serviceControls_) w->setVisible(service);
  serviceView_ = service;
  if (service) {
    // Group boxes below what they frame, or they would take its clicks.
    for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) group->lower();
    compactPanel_ = m_panelRect;
    m_panelRect = ServicePanelRect();
    const QSize size = ServiceViewSize(serviceView.cy);
    setMinimumSize(ServiceViewSize(serviceView.minCy));
    setMaximumSize(size.width(), QWIDGETSIZE_MAX);
    resize(size);
    PlaceServiceControls();
    KeepOnScreen();
  } else {
    res::StackInOrder(controls);
    m_panelRect = compactPanel_;  // all zero until the compact view's first paint places it
    setFixedSize(res::PixelRect(units, units.x, units.y, units.cx, units.cy).size());
  }
  EnableServiceViewEntries(m_session->Running());
  ShowCaption();
  update();
}

// The service view's controls where its template puts them, for the height
// the window has now.
void CMainDlg::PlaceServiceControls() {
  const res::DialogTemplate& units = res::MainDialogTemplate();
  const res::ViewTemplate& serviceView = res::ServiceViewTemplate();
  const int grown = height() - ServiceViewSize(serviceView.cy).height();
  const std::vector<QWidget*> controls = res::TemplateControls(this);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const res::ControlPlacement* p = PlacementOf(serviceView, units.controls[i]);
    if (p == nullptr) continue;
    res::ControlTemplate placed = units.controls[i];
    placed.x = p->x;
    placed.y = p->y;
    placed.cx = p->cx;
    placed.cy = p->cy;
    controls[i]->setGeometry(ServiceControlRect(placed, grown));
  }
  for (std::size_t i = 0; i < serviceControls_.size(); ++i)
    serviceControls_[i]->setGeometry(ServiceControlRect(serviceView.controls[i], grown));
}

void CMainDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) KeepOnScreen();  // not when it comes back from the taskbar
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (serviceView_) PlaceServiceControls();
}

// The service view opens no taller than the screen's work area leaves room
// for, below the window's title bar, down to its least height. Either view
// grows to the right and down from where the window stood: moved back as far
// as needed to show it whole.
void CMainDlg::KeepOnScreen() {
  if (!isVisible() || screen() == nullptr) return;
  const QRect area = screen()->availableGeometry();
  if (serviceView_) {
    const int frame = frameGeometry().height() - height();
    const int room = std::max(minimumHeight(), area.height() - frame);
    if (height() > room) resize(width(), room);
  }
  const QRect frame = frameGeometry();
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

void CMainDlg::EnableServiceViewEntries(bool session) {
  m_editSerialNo->setEnabled(session && serviceView_);
  res::FindControl(this, res::IDC_BTN_BUTTON1)->setEnabled(session && serviceView_);
}

}  // namespace app
