#include "app/served_wait_look.h"

#include <QApplication>
#include <QEvent>

namespace app {

namespace {

// What the user does; only the events the window system delivers (spontaneous
// ones) are the user's.
bool IsUserInput(const QEvent* event) {
  if (!event->spontaneous()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

ServedWaitLook::ServedWaitLook(platform::UiCalls& ui, QPushButton* start) : ui_(ui), start_(start) {
  ui_.SetWaitHooks({[this] { Begins(); }, [this] { Meanwhile(); }, [this] { Ends(); }});
}

ServedWaitLook::~ServedWaitLook() { ui_.SetWaitHooks({}); }

void ServedWaitLook::Begins() {
  if (depth_++ > 0) return;
  qApp->installEventFilter(this);
  if (start_) {
    startWasEnabled_ = start_->isEnabled();
    start_->setEnabled(false);
  }
}

// Paints, timers and queued calls; the user's input reaches the filter and goes.
void ServedWaitLook::Meanwhile() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ServedWaitLook::Ends() {
  if (--depth_ > 0) return;
  qApp->removeEventFilter(this);
  if (start_) start_->setEnabled(startWasEnabled_);
}

bool ServedWaitLook::eventFilter(QObject*, QEvent* event) { return IsUserInput(event); }

}  // namespace app
