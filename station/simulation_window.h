#pragma once
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "station/station_simulation.h"
#include "station/station_window.h"

namespace station {

// "Simulated devices": the technician's hands on the station's simulated
// trackers. A row for each socket: its number, place and IMEI, the tty of the
// unit plugged in, Plug in / Unplug, the fault of the unit plugged in next,
// and "Scan label", which types the unit's label into the station's window as
// a keyboard-style scanner does; below them any label to type, and the path
// of the control FIFO. A tool window of the station's, shown beside it.
class SimulationWindow : public QWidget {
 public:
  SimulationWindow(StationSimulation& simulation, QWidget* station);
  // Shows what the sockets hold now.
  void ShowState();

 private:
  struct Row {
    QLabel* tty;
    QPushButton* cable;
    QComboBox* fault;
  };

  StationSimulation& simulation_;
  std::vector<Row> rows_;
};

// The line station's --simulate N: the simulated trackers where the station
// looks for cables, and their window beside the station's.
class SimulatedLine {
 public:
  // --simulate without a count: a batch that fills two rows of tiles.
  static constexpr int kDefaultCount = 8;

  // Starts `count` simulated trackers, unplugged (kDefaultCount for 0), and
  // says on standard error how a script controls them; false with *error.
  bool Start(int count, std::string* error);
  app::UsbSerialSource Cables() const { return simulation_->Cables(); }
  const StationSimulation& Simulation() const { return *simulation_; }
  SimulationWindow* Window() const { return window_; }
  // Shows "Simulated devices" beside the station's window, typing labels
  // into it; the station looks at the cables after each change, as the
  // device manager's events would let it.
  void ShowBeside(StationWindow& station);

 private:
  std::unique_ptr<StationSimulation> simulation_;
  // Both owned by Qt: the station's window by the program, ours by it.
  QPointer<StationWindow> station_;
  QPointer<SimulationWindow> window_;
};

}  // namespace station
