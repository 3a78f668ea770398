#include "app/simulation_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"

SimulationPanel::SimulationPanel(sim::SimTracker& tracker, sim::SimLabelScanner& scanner, const QString& trackerImei,
                                 QWidget* mainDialog)
    : QWidget(mainDialog, Qt::Tool) {
  // A window of the modal main dialog's own, so it takes input while the dialog runs.
  setWindowTitle(QStringLiteral("Simulated devices"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Tracker:"), new QLabel(QString::fromStdString(tracker.DevicePath()), this));
  form->addRow(QStringLiteral("Label scanner (COM1):"), new QLabel(QString::fromStdString(scanner.DevicePath()), this));

  auto* label = new QLineEdit(trackerImei, this);
  label->setObjectName(QStringLiteral("label"));
  auto* scan = new QPushButton(QStringLiteral("Scan label"), this);
  auto* scanRow = new QHBoxLayout;
  scanRow->addWidget(label);
  scanRow->addWidget(scan);
  form->addRow(QStringLiteral("Label:"), scanRow);
  connect(scan, &QPushButton::clicked, this, [&scanner, label] { scanner.Scan(label->text().toStdString()); });

  auto* key = new QPushButton(QStringLiteral("Press the key"), this);
  auto* shake = new QPushButton(QStringLiteral("Shake it"), this);
  auto* reportRow = new QHBoxLayout;
  reportRow->addWidget(key);
  reportRow->addWidget(shake);
  form->addRow(QStringLiteral("Tracker:"), reportRow);
  connect(key, &QPushButton::clicked, this, [&tracker] { tracker.SendKeyReport(); });
  connect(shake, &QPushButton::clicked, this, [&tracker] { tracker.SendVibrationReport(); });

  auto* cable = new QPushButton(QStringLiteral("Unplug"), this);
  form->addRow(QStringLiteral("Cable:"), cable);
  connect(cable, &QPushButton::clicked, this, [&tracker, cable] {
    if (tracker.Plugged()) {
      tracker.Unplug();
    } else {
      tracker.PlugIn();
    }
    cable->setText(tracker.Plugged() ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
  });
}

void SimulationPanel::ShowBelow(const QWidget& mainDialog) {
  move(mainDialog.frameGeometry().bottomLeft() + QPoint(0, 40));
  show();
}

UsbSerialSource WithSimulatedTracker(UsbSerialSource cables, const sim::SimTracker& tracker) {
  return [cables = std::move(cables), &tracker] {
    std::vector<platform::UsbSerialDevice> devices = cables();
    if (tracker.Plugged()) devices.push_back({"067b", "2303", "simulated", tracker.DevicePath(), ""});
    return devices;
  };
}
