#pragma once
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "station/station.h"

namespace station {

// A slot's tile: its name, the unit's IMEI, the step under way, a transfer's
// progress, the time taken, and the verdict in large letters: PASS on green,
// FAIL on red with its reason in one line, or running.
class SlotTile : public QFrame {
 public:
  explicit SlotTile(QWidget* parent = nullptr);
  void Show(const Slot& slot, Clock::time_point now);
  // The verdict's text, for tests.
  QString Verdict() const { return verdict_->text(); }

 private:
  QLabel* name_;
  QLabel* imei_;
  QLabel* step_;
  QLabel* elapsed_;
  QLabel* verdict_;
  QLabel* reason_;
  QProgressBar* progress_;
};

}  // namespace station
