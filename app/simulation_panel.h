#pragma once
#include <QWidget>

namespace sim {
class SimLabelScanner;
class SimTracker;
}  // namespace sim

// With --simulate: a small window beside the main dialog that plays the
// technician's hands on the simulated devices: scan a label, press the
// tracker's key, shake it, pull its cable and plug it in again.
class SimulationPanel : public QWidget {
 public:
  SimulationPanel(sim::SimTracker& tracker, sim::SimLabelScanner& scanner, const QString& trackerImei,
                  QWidget* mainDialog);

  // Shows it under the main dialog once that is placed on the screen.
  void ShowBelow(const QWidget& mainDialog);
};
