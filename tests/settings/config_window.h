#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/support/qt_test_env.h"

// The configuration dialog as a user reaches it, for the window tests.

// The text a control shows: an edit's, a list's edit part, a button's caption.
inline QString ShownText(const QWidget* dialog, int controlId) {
  QWidget* w = res::FindControl(dialog, controlId);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) return multi->toPlainText();
  if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
  return {};
}

inline bool IsEnabled(const QWidget* dialog, int controlId) { return res::FindControl(dialog, controlId)->isEnabled(); }

inline void Press(const QWidget* dialog, int buttonId) { res::Control<QPushButton>(dialog, buttonId)->click(); }

// Waits until a Set or a Load has ended: Load is enabled again.
inline bool CommandEnds(const QWidget* dialog, int milliseconds = 60000) {
  return WaitUntil([&] { return IsEnabled(dialog, res::IDC_BTN_LOAD); }, milliseconds);
}

// Types into an edit as a user does, after emptying it.
void TypeInto(QWidget* dialog, int editId, const QString& text);
// Picks a list's row from its dropped-down list with the mouse.
void PickRow(QWidget* dialog, int listId, int row);
