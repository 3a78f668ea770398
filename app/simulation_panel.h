#pragma once
#include <QWidget>

#include "app/find_prolific_ports.h"

namespace sim {
class SimLabelScanner;
class SimTracker;
}  // namespace sim

namespace app {

// With --simulate: a small window beside the main dialog that plays the
// technician's hands on the simulated devices: scan a label (on COM1, or typed
// into the main window as a keyboard-style scanner does), press the tracker's
// key, shake it, pull its cable and plug it in again.
class SimulationPanel : public QWidget {
 public:
  SimulationPanel(sim::SimTracker& tracker, sim::SimLabelScanner& scanner, const QString& trackerImei,
                  QWidget* mainDialog);

  // Shows it beside the main dialog once that is placed on the screen (see
  // PlacePanel), and places it again whenever the main dialog changes its size.
  void ShowBelow(QWidget& mainDialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Types the label and Enter into the window's control with the focus as a
// keyboard-style scanner does: a key every 10 ms by the keys' own clock.
void TypeAsScanner(QWidget* window, const QString& label);

// Where the panel of size PANEL goes beside a main window whose frame is
// MAIN, so that it covers nothing of it, on a screen whose free area is
// SCREEN: below it, else on its right, its left or above it; where none of
// these is on the screen, the main window moves to make room at its side or
// below it. Only a screen too small for both puts the panel below, over it.
struct PanelPlacement {
  QPoint panel;
  QPoint main;  // the main window's frame, moved or where it was
};
PanelPlacement PlacePanel(const QRect& main, const QSize& panel, const QRect& screen);

// The devices of CABLES and, while its cable is plugged in, the simulated
// tracker as a PL2303 cable listed after them, so it comes and goes in the
// port list as a cable would. The tracker must outlive the source.
UsbSerialSource WithSimulatedTracker(UsbSerialSource cables, const sim::SimTracker& tracker);

}  // namespace app
