#pragma once
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>

#include "tests/support/qt_test_env.h"

// Right-clicks the widget at `at` and picks the item with that text from the
// menu that opens; the texts of its items go to *items when given, a picture
// of it to the screenshots when a name is given.
inline void PickFromContextMenu(QWidget* widget, QPoint at, const QString& item, QStringList* items = nullptr,
                                const QString& screenshot = {}) {
  WhenModalOpens(
      [=](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu == nullptr) return;
        if (!screenshot.isEmpty()) SaveScreenshot(menu, screenshot);
        for (QAction* action : menu->actions()) {
          if (items != nullptr) *items << action->text();
        }
        menu->close();
        for (QAction* action : menu->actions()) {
          if (action->text() == item) action->trigger();
        }
      },
      true);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
}
