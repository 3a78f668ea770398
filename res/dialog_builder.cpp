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

namespace {

const char* const kIdProperty = "controlId";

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
  auto* digitsOnly = new DigitsOnlyFilter(dialog);

  std::vector<QWidget*> created;
  for (const ControlTemplate& c : t.controls) {
    const QRect rect = PixelRect(t, c.x, c.y, c.cx, c.cy).translated(0, menuHeight);
    QWidget* w = CreateControl(c, dialog, rect, digitsOnly);
    // A drop-down's template height includes its list; the box itself is one line.
    w->setGeometry(c.kind == ControlKind::ComboBox ? QRect(rect.topLeft(), QSize(rect.width(), int(12 * t.pixelsPerUnit))) : rect);
    w->setProperty(kIdProperty, c.id);
    if (c.id != IDC_STATIC) w->setObjectName(QStringLiteral("control%1").arg(c.id));
    w->setEnabled(c.enabled);
    w->setVisible(c.visible);
    created.push_back(w);
  }
  for (auto it = created.rbegin(); it != created.rend(); ++it) (*it)->raise();
  QWidget* previous = nullptr;
  for (QWidget* w : created) {
    if (w->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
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
