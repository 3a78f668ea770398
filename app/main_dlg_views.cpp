// The compact and the service view of the main dialog, and the user's choice
// between them.
#include <QGroupBox>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <string_view>

#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "res/service_view.h"

namespace {

const QString kServiceViewSetting = QStringLiteral("mainWindow/serviceView");

QSettings ToolSettings() { return QSettings(QStringLiteral("qz380test"), QStringLiteral("qz380test")); }

// Where the view puts a control of the template: by its ID, or by its text
// for a static one; null when it has no place there.
const ControlPlacement* PlacementOf(const ViewTemplate& view, const ControlTemplate& control) {
  for (const ControlPlacement& p : view.placements) {
    if (p.id == control.id && (p.id != IDC_STATIC || std::string_view(p.text) == control.text)) return &p;
  }
  return nullptr;
}

}  // namespace

MainView RememberedView() {
  return ToolSettings().value(kServiceViewSetting, false).toBool() ? MainView::Service : MainView::Compact;
}

void RememberView(MainView view) { ToolSettings().setValue(kServiceViewSetting, view == MainView::Service); }

void CMainDlg::AddServiceViewControls() {
  for (const ControlTemplate& c : ServiceViewTemplate().controls)
    serviceControls_.push_back(AddControl(this, MainDialogTemplate(), c));
}

PanelRect ServicePanelRect() {
  const ViewTemplate& view = ServiceViewTemplate();
  const QRect area = PixelRect(MainDialogTemplate(), view.panelX, view.panelY, view.panelCx, view.panelCy);
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void CMainDlg::ShowView(MainView view) {
  const bool service = view == MainView::Service;
  if (service == serviceView_) return;
  const DialogTemplate& units = MainDialogTemplate();
  const ViewTemplate& serviceView = ServiceViewTemplate();
  const std::vector<QWidget*> controls = TemplateControls(this);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    ControlTemplate placed = units.controls[i];
    const ControlPlacement* p = PlacementOf(serviceView, placed);
    if (service && p != nullptr) {
      placed.x = p->x;
      placed.y = p->y;
      placed.cx = p->cx;
      placed.cy = p->cy;
    }
    controls[i]->setGeometry(ControlRect(units, placed));
    controls[i]->setVisible(service ? p != nullptr && !p->hidden : placed.visible);
    if (placed.id == IDC_STATIC) controls[i]->setEnabled(service || placed.enabled);
  }
  for (QWidget* w : serviceControls_) w->setVisible(service);
  if (service) {
    // Group boxes below what they frame, or they would take its clicks.
    for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) group->lower();
    compactPanel_ = m_panelRect;
    m_panelRect = ServicePanelRect();
    setFixedSize(PixelRect(units, 0, 0, serviceView.cx, serviceView.cy).size());
    KeepOnScreen();
  } else {
    StackInOrder(controls);
    m_panelRect = compactPanel_;  // all zero until the compact view's first paint places it
    setFixedSize(PixelRect(units, units.x, units.y, units.cx, units.cy).size());
  }
  serviceView_ = service;
  EnableServiceViewEntries(m_session->Running());
  ShowCaption();
  update();
}

// The larger view grows to the right and down from where the compact one
// stood: moved back as far as needed to show it whole.
void CMainDlg::KeepOnScreen() {
  if (!isVisible() || screen() == nullptr) return;
  const QRect area = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

void CMainDlg::EnableServiceViewEntries(bool session) {
  m_editSerialNo->setEnabled(session && serviceView_);
  FindControl(this, IDC_BTN_BUTTON1)->setEnabled(session && serviceView_);
}
