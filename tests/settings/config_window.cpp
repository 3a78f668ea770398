#include "tests/settings/config_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

void TypeInto(QWidget* dialog, int editId, const QString& text) {
  auto* edit = res::Control<QLineEdit>(dialog, editId);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  for (QChar c : text) {  // key presses with their text, so any character can be typed
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

void PickRow(QWidget* dialog, int listId, int row) {
  auto* combo = res::Control<QComboBox>(dialog, listId);
  combo->showPopup();
  QAbstractItemView* rows = combo->view();
  const QModelIndex index = rows->model()->index(row, 0);
  rows->scrollTo(index);
  const QRect place = rows->visualRect(index);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}
