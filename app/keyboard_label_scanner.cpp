#include "app/keyboard_label_scanner.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace app {

namespace {

// A key that types one visible character: no Ctrl, Alt or Meta, not repeated.
bool IsPrintable(const QKeyEvent& key) {
  const Qt::KeyboardModifiers extra = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  return extra == Qt::NoModifier && !key.isAutoRepeat() && key.text().size() == 1 && key.text()[0].isPrint();
}

bool IsEnter(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

KeyboardLabelScanner::KeyboardLabelScanner(QWidget* window, std::function<bool()> active,
                                           std::function<void(const std::string&)> label)
    : window_(window), active_(std::move(active)), label_(std::move(label)) {
  clock_.start();
  pause_.setSingleShot(true);
  pause_.setInterval(kHoldMs);
  connect(&pause_, &QTimer::timeout, this, &KeyboardLabelScanner::HandOn);
  qApp->installEventFilter(this);
}

std::uint64_t KeyboardLabelScanner::KeyTime(const QInputEvent& key) const {
  // Keys queued while the window was busy arrive together: their own times
  // tell how fast they were typed. Keys made up by a program may have none.
  return key.timestamp() != 0 ? key.timestamp() : static_cast<std::uint64_t>(clock_.elapsed());
}

void KeyboardLabelScanner::Hold(QObject* receiver, const QEvent& event) {
  held_.push_back({receiver, std::unique_ptr<QEvent>(event.clone())});
}

// Delivers the held keys to their controls, in order, as if just typed.
void KeyboardLabelScanner::HandOn() {
  pause_.stop();
  std::vector<HeldKey> keys = std::move(held_);
  held_.clear();
  run_.clear();
  handingOn_ = true;
  for (HeldKey& key : keys)
    if (key.receiver) QCoreApplication::sendEvent(key.receiver, key.event.get());
  handingOn_ = false;
}

// Sees every key before the control with the focus does (and again for each
// parent it is passed on to, when no run is held).
bool KeyboardLabelScanner::eventFilter(QObject* watched, QEvent* event) {
  if (handingOn_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != window_) return false;
  if (!active_()) {
    if (!held_.empty()) HandOn();
    return false;
  }
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (event->type() == QEvent::KeyRelease) {
    if (held_.empty()) return false;
    Hold(watched, key);  // after its press, so the control sees them in order
    return true;
  }
  const std::uint64_t now = KeyTime(key);
  const bool inTime = !held_.empty() && now - lastKey_ <= static_cast<std::uint64_t>(kKeyGapMs);
  if (IsPrintable(key)) {
    if (!held_.empty() && !inTime) HandOn();  // typed, not scanned
    Hold(watched, key);
    run_ += key.text();
    lastKey_ = now;
    pause_.start();
    return true;
  }
  if (IsEnter(key) && inTime && run_.size() >= kMinLabel) {
    const std::string label = run_.toLatin1().toStdString();
    pause_.stop();
    held_.clear();
    run_.clear();
    label_(label);
    return true;
  }
  if (!held_.empty()) HandOn();
  return false;
}

}  // namespace app
