#include "res/dialog_builder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "res/resource_ids.h"
#include "res/rich_edit_control.h"

namespace res {

namespace {

// Which row of its template a control was made from.
const char* const kTemplateIndexProperty = "templateIndex";

// Refuses typed text that holds anything but the digits 0 to 9. Editing keys,
// shortcuts and text the program sets pass, so a value read from the tracker
// stays editable whatever it holds.
class DigitsOnlyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) return HasNonDigit(static_cast<QKeyEvent*>(event)->text());
    if (event->type() == QEvent::InputMethod) return HasNonDigit(static_cast<QInputMethodEvent*>(event)->commitString());
    return QObject::eventFilter(watched, event);
  }

 private:
  static bool HasNonDigit(const QString& typed) {
    return std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint() && (c < u'0' || c > u'9'); });
  }
};

// The dialog's one digits-only filter, made when first needed.
QObject* DigitsOnly(QDialog* dialog) {
  static const QString kName = QStringLiteral("digitsOnlyFilter");
  if (auto* filter = dialog->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return filter;
  auto* filter = new DigitsOnlyFilter(dialog);
  filter->setObjectName(kName);
  return filter;
}

// Keeps a list's rows sorted: each row added moves to its place at once.
void KeepSorted(QComboBox* combo) {
  QAbstractItemModel* rows = combo->model();
  QObject::connect(rows, &QAbstractItemModel::rowsInserted, combo, [rows] { rows->sort(0); });
}

// Gives a blank menu-bar title the room of a short one, so that its entry
// can be seen and clicked.
class BlankTitleStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuBarItem && item != nullptr && item->text.isEmpty()) {
      return QProxyStyle::sizeFromContents(type, option, item->fontMetrics.size(0, QStringLiteral("File")), widget);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
};

// The dialog's menu bar, in the window rather than a desktop's global menu.
QMenuBar* CreateMenuBar(QDialog* dialog, const MenuTemplate& menu) {
  auto* bar = new QMenuBar(dialog);
  bar->setNativeMenuBar(false);
  auto* style = new BlankTitleStyle;
  style->setParent(bar);
  bar->setStyle(style);
  bar->setObjectName(QStringLiteral("menu%1").arg(menu.id));
  for (const PopupTemplate& popup : menu.popups) {
    QMenu* items = bar->addMenu(QString::fromUtf8(popup.title));
    for (const MenuItemTemplate& item : popup.items) {
      if (item.command == 0) {
        items->addSeparator();
        continue;
      }
      items->addAction(QString::fromUtf8(item.text))->setObjectName(QStringLiteral("command%1").arg(item.command));
    }
  }
  return bar;
}

Qt::Alignment TextAlignment(std::uint32_t style) {
  Qt::Alignment h = (style & kAlignCenter) ? Qt::AlignHCenter : (style & kAlignRight) ? Qt::AlignRight : Qt::AlignLeft;
  return h | ((style & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop);
}

QWidget* CreateControl(const ControlTemplate& c, QDialog* dialog, QRect rect, QObject* digitsOnly) {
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
      if (c.style & kSort) KeepSorted(combo);
      return combo;
    }
    case ControlKind::Edit: {
      if (c.style & kMultiLine) {
        auto* edit = new QPlainTextEdit(dialog);
        edit->setReadOnly(c.style & kReadOnly);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!(c.style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
        if (c.style & kAutoHScroll) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        if (c.style & (kAlignRight | kAlignCenter)) {
          edit->document()->setDefaultTextOption(QTextOption(TextAlignment(c.style) & Qt::AlignHorizontal_Mask));
        }
        return edit;
      }
      auto* edit = new QLineEdit(dialog);
      edit->setReadOnly(c.style & kReadOnly);
      edit->setFrame(c.style & kBorder);
      edit->setAlignment(TextAlignment(c.style) | Qt::AlignVCenter);
      if (c.style & kPassword) edit->setEchoMode(QLineEdit::Password);
      if (c.style & kDigitsOnly) edit->installEventFilter(digitsOnly);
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
  // Below the dialog's menu bar, if it has one.
  const QMenuBar* bar = DialogMenuBar(dialog);
  const int top = bar != nullptr ? bar->height() : 0;
  QWidget* w = CreateControl(c, dialog, PixelRect(units, c.x, c.y, c.cx, c.cy), DigitsOnly(dialog));
  w->setGeometry(ControlRect(units, c).translated(0, top));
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
  // A menu bar takes the top of the window; the controls keep their places below it.
  int menuHeight = 0;
  if (t.menu != nullptr) {
    QMenuBar* bar = CreateMenuBar(dialog, *t.menu);
    menuHeight = bar->sizeHint().height();
    bar->setGeometry(0, 0, client.width(), menuHeight);
  }
  dialog->setFixedSize(client.width(), client.height() + menuHeight);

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

QAction* FindCommand(const QWidget* dialog, int commandId) {
  return dialog->findChild<QAction*>(QStringLiteral("command%1").arg(commandId));
}

QMenuBar* DialogMenuBar(const QWidget* dialog) { return dialog->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

QIcon ApplicationIcon() { return QIcon(QStringLiteral(":/icon128")); }

QPixmap SkyViewBitmap() { return QPixmap(QStringLiteral(":/bitmap130")); }

}  // namespace res
