#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/ui_calls.h"

// The worker-to-dialog calls of the test process (served by its event loop).
platform::UiCalls& TestUiCalls();

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Saves a picture of the widget in the build folder, for a person to look at.
inline bool SaveScreenshot(QWidget* widget, const QString& name) {
  return widget->grab().save(QStringLiteral(QZ_BUILD_DIR "/screenshots/") + name + ".png");
}

// Runs the action on the next modal dialog (or popup menu) that opens, from
// the event loop.
inline void WhenModalOpens(std::function<void(QWidget*)> action, bool popup = false) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, action, popup] {
    if (QWidget* modal = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    }
  });
  timer->start(10);
}
