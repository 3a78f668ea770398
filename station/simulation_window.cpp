#include "station/simulation_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "app/simulation_panel.h"

namespace station {

SimulationWindow::SimulationWindow(StationSimulation& simulation, QWidget* station)
    : QWidget(station, Qt::Tool), simulation_(simulation) {
  setWindowTitle(QStringLiteral("Simulated devices"));
  auto* grid = new QGridLayout;
  for (const StationSimulation::Socket& socket : simulation_.Sockets()) {
    const int number = socket.number;
    Row row{new QLabel(this), new QPushButton(this), new QComboBox(this)};
    for (const SimulatedFault fault : kSimulatedFaults) row.fault->addItem(QString::fromUtf8(FaultName(fault)));
    auto* scan = new QPushButton(QStringLiteral("Scan label"), this);
    int column = 0;
    grid->addWidget(new QLabel(QStringLiteral("Tracker %1").arg(number), this), number, column++);
    grid->addWidget(new QLabel(QString::fromStdString(socket.location), this), number, column++);
    grid->addWidget(new QLabel(QString::fromStdString(socket.imei), this), number, column++);
    grid->addWidget(row.tty, number, column++);
    grid->addWidget(row.cable, number, column++);
    grid->addWidget(row.fault, number, column++);
    grid->addWidget(scan, number, column++);
    connect(row.cable, &QPushButton::clicked, this, [this, number] {
      std::string error;
      if (simulation_.Sockets()[number - 1].tracker) {
        simulation_.Unplug(number);
      } else if (!simulation_.Plug(number, &error)) {
        rows_[number - 1].tty->setText(QString::fromStdString(error));
      }
    });
    connect(row.fault, &QComboBox::activated, this,
            [this, number](int index) { simulation_.SetFault(number, kSimulatedFaults[index]); });
    connect(scan, &QPushButton::clicked, this,
            [station, imei = socket.imei] { app::TypeAsScanner(station, QString::fromStdString(imei)); });
    rows_.push_back(row);
  }
  const QStringList heads{QStringLiteral("Tracker"),
                          QStringLiteral("Socket"),
                          QStringLiteral("IMEI label"),
                          QStringLiteral("Cable"),
                          QString(),
                          QStringLiteral("Fault (from the next plug-in)")};
  for (int column = 0; column < heads.size(); ++column) grid->addWidget(new QLabel(heads[column], this), 0, column);

  auto* label = new QLineEdit(this);
  label->setPlaceholderText(QStringLiteral("any label, for example a wrong one"));
  auto* type = new QPushButton(QStringLiteral("Type label"), this);
  connect(type, &QPushButton::clicked, this, [station, label] { app::TypeAsScanner(station, label->text()); });
  auto* typing = new QHBoxLayout;
  typing->addWidget(label, 1);
  typing->addWidget(type);
  auto* control = new QLabel(QStringLiteral("Script control: write lines such as \"plug 1\" to %1")
                                 .arg(QString::fromStdString(simulation_.ControlPath())),
                             this);
  control->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(typing);
  layout->addWidget(control);
  ShowState();
}

void SimulationWindow::ShowState() {
  for (const StationSimulation::Socket& socket : simulation_.Sockets()) {
    const Row& row = rows_[socket.number - 1];
    const bool plugged = socket.tracker != nullptr;
    row.tty->setText(plugged ? QString::fromStdString(socket.tty) : QStringLiteral("unplugged"));
    row.cable->setText(plugged ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
    row.fault->setCurrentIndex(static_cast<int>(socket.fault));
  }
}

bool SimulatedLine::Start(int count, std::string* error) {
  if (count == 0) count = kDefaultCount;
  simulation_ = std::make_unique<StationSimulation>(count, [this] {
    if (window_) window_->ShowState();
    if (station_) station_->Logic().FollowCables();
  });
  if (!simulation_->Start(error)) return false;
  std::fprintf(stderr,
               "qz380test: %d simulated trackers, unplugged; a script controls them with lines written to %s: "
               "plug N, unplug N, fault N none|silent|alters-store|noisy-loader|no-fix|slow-fix, label TEXT, "
               "scan N\n",
               count, simulation_->ControlPath().c_str());
  return true;
}

void SimulatedLine::ShowBeside(StationWindow& station) {
  station_ = &station;
  window_ = new SimulationWindow(*simulation_, &station);
  simulation_->SetTyping([this](const std::string& label) {
    if (station_) app::TypeAsScanner(station_, QString::fromStdString(label));
  });
  // Once the station's window is placed: where it covers none of it, if the screen has room.
  QTimer::singleShot(0, window_, [this] {
    const app::PanelPlacement placed =
        app::PlacePanel(station_->frameGeometry(), window_->sizeHint(), station_->screen()->availableGeometry());
    window_->move(placed.panel);
    window_->show();
  });
}

}  // namespace station
