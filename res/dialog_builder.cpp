#include "res/dialog_builder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "res/resource_ids.h"
#include "res/rich_edit_control.h"

namespace {

// Which row of its template a control was made from.
const char* const kTemplateIndexProperty = "templateIndex";

Qt::Alignment TextAlignment(std::uint32_t style) {
  Qt::Alignment h = (style & kAlignCenter) ? Qt::AlignHCenter : (style & kAlignRight) ? Qt::AlignRight : Qt::AlignLeft;
  return h | ((style & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop);
}

QWidget* CreateControl(const ControlTemplate& c, QDialog* dialog, QRect rect) {
  const QString text = QString::fromUtf8(c.text);
  switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, dialog);
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::DefPushButton);
      return button;
    }
    case ControlKind::Text: {
      auto* label = new QLabel(text, dialog);
      label->setAlignment(TextAlignment(c.style));
      return label;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(text, dialog);
    case ControlKind::Icon: {
      auto* label = new QLabel(dialog);
      label->setPixmap(ApplicationIcon().pixmap(rect.size()));
      return label;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(dialog);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setMaxVisibleItems(std::max(1, c.cy / 8 - 1));  // the template height is the dropped list's
      return combo;
    }
    case ControlKind::Edit: {
      if (c.style & kMultiLine) {
        auto* edit = new QPlainTextEdit(dialog);
        edit->setReadOnly(c.style & kReadOnly);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!(c.style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
        return edit;
      }
      auto* edit = new QLineEdit(dialog);
      edit->setReadOnly(c.style & kReadOnly);
      edit->setFrame(c.style & kBorder);
      edit->setAlignment(TextAlignment(c.style) | Qt::AlignVCenter);
      return edit;
    }
    case ControlKind::RichEdit:
      return new RichEditControl(dialog);
    case ControlKind::ListBox: {
      auto* list = new QListWidget(dialog);
      if (c.style & kNoSelection) {
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
      }
      return list;
    }
  }
  return nullptr;
}

}  // namespace

QRect PixelRect(const DialogTemplate& t, int x, int y, int cx, int cy) {
  const double k = t.pixelsPerUnit;
  return QRect(int(std::lround(x * k)), int(std::lround(y * k)), int(std::lround(cx * k)), int(std::lround(cy * k)));
}

QRect ControlRect(const DialogTemplate& t, const ControlTemplate& c) {
  const QRect rect = PixelRect(t, c.x, c.y, c.cx, c.cy);
  // A drop-down's template height includes its list; the box itself is one line.
  if (c.kind == ControlKind::ComboBox) return QRect(rect.topLeft(), QSize(rect.width(), int(12 * t.pixelsPerUnit)));
  return rect;
}

QWidget* AddControl(QDialog* dialog, const DialogTemplate& units, const ControlTemplate& c) {
  QWidget* w = CreateControl(c, dialog, PixelRect(units, c.x, c.y, c.cx, c.cy));
  w->setGeometry(ControlRect(units, c));
  if (c.id != IDC_STATIC) w->setObjectName(QStringLiteral("control%1").arg(c.id));
  w->setEnabled(c.enabled);
  w->setVisible(c.visible);
  return w;
}

void BuildDialog(QDialog* dialog, const DialogTemplate& t) {
  dialog->setWindowTitle(QString::fromUtf8(t.caption));
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (t.style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  dialog->setWindowFlags(flags);
  const QRect client = PixelRect(t, t.x, t.y, t.cx, t.cy);
  dialog->setFixedSize(client.size());

  std::vector<QWidget*> created;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    QWidget* w = AddControl(dialog, t, t.controls[i]);
    w->setProperty(kTemplateIndexProperty, static_cast<int>(i));
    created.push_back(w);
  }
  StackInOrder(created);
  QWidget* previous = nullptr;
  for (QWidget* w : created) {
    if (w->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

std::vector<QWidget*> TemplateControls(const QWidget* dialog) {
  std::vector<QWidget*> controls;
  for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant index = w->property(kTemplateIndexProperty);
    if (!index.isValid()) continue;
    const auto at = static_cast<std::size_t>(index.toInt());
    if (controls.size() <= at) controls.resize(at + 1);
    controls[at] = w;
  }
  return controls;
}

void StackInOrder(const std::vector<QWidget*>& controls) {
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) (*it)->raise();
}

QWidget* FindControl(const QWidget* dialog, int controlId) {
  if (controlId == IDC_STATIC) return nullptr;
  return dialog->findChild<QWidget*>(QStringLiteral("control%1").arg(controlId), Qt::FindDirectChildrenOnly);
}

QIcon ApplicationIcon() { return QIcon(QStringLiteral(":/icon128")); }

QPixmap SkyViewBitmap() { return QPixmap(QStringLiteral(":/bitmap130")); }
