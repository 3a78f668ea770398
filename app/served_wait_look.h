#pragma once
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include "platform/ui_calls.h"

namespace app {

// How the program looks while its user-interface thread waits for a worker
// (the device check, the scan dialog's OK, Stop waiting for the readers):
// the windows keep painting, Start shows disabled, and what the user does
// meanwhile is dropped, so a click or key does not act once the wait is over
// on a window that showed it was busy. Installs itself as the served waits'
// hooks for as long as it lives.
class ServedWaitLook : public QObject {
 public:
  ServedWaitLook(platform::UiCalls& ui, QPushButton* start);
  ~ServedWaitLook() override;

 private:
  void Begins();
  void Meanwhile();
  void Ends();
  bool eventFilter(QObject* watched, QEvent* event) override;

  platform::UiCalls& ui_;
  const QPointer<QPushButton> start_;
  int depth_ = 0;  // waits under way, one inside the other
  bool startWasEnabled_ = false;
};

}  // namespace app
