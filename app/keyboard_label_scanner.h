#pragma once
#include <QElapsedTimer>
#include <QInputEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// A label scanner that works as a keyboard types the label and ends it with
// Enter, far faster than a person types. While `active` holds, the printable
// keys typed into the window are held back from its controls as they come: a
// run of at least kMinLabel of them, each within kKeyGapMs of the one before,
// ended by Enter within that time, is a scanned label and goes to `label`;
// neither its keys nor its Enter reach the controls. Any other run (a slower
// key, another key, Enter after too few, a pause of kHoldMs) is handed on to
// the controls as it was typed.
class KeyboardLabelScanner : public QObject {
 public:
  static constexpr int kMinLabel = 8;
  static constexpr int kKeyGapMs = 50;
  static constexpr int kHoldMs = 100;

  KeyboardLabelScanner(QWidget* window, std::function<bool()> active, std::function<void(const std::string&)> label);

 private:
  struct HeldKey {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  bool eventFilter(QObject* watched, QEvent* event) override;
  // The key's time in milliseconds: the window system's, or its arrival.
  std::uint64_t KeyTime(const QInputEvent& key) const;
  void Hold(QObject* receiver, const QEvent& event);
  void HandOn();

  QWidget* const window_;
  const std::function<bool()> active_;
  const std::function<void(const std::string&)> label_;
  std::vector<HeldKey> held_;
  QString run_;  // the text of the keys held
  std::uint64_t lastKey_ = 0;
  QElapsedTimer clock_;
  QTimer pause_;
  bool handingOn_ = false;
};

}  // namespace app
