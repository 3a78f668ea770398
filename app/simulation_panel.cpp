#include "app/simulation_panel.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"

namespace {

// Types the label and Enter into the main window's control with the focus as
// a keyboard-style scanner does: a key every 10 ms by the keys' own clock.
void TypeAsScanner(QWidget* window, const QString& label) {
  QWidget* into = window->focusWidget() != nullptr ? window->focusWidget() : window;
  auto time = static_cast<unsigned long>(QDateTime::currentMSecsSinceEpoch());
  const auto key = [&](int code, const QString& text) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, code, Qt::NoModifier, text);
      event.setTimestamp(time);
      QApplication::sendEvent(into, &event);
    }
    time += 10;
  };
  for (const QChar c : label) key(c.toUpper().unicode(), c);
  key(Qt::Key_Return, QStringLiteral("\r"));
}

}  // namespace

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
  auto* type = new QPushButton(QStringLiteral("Type label"), this);
  auto* scanRow = new QHBoxLayout;
  scanRow->addWidget(label);
  scanRow->addWidget(scan);
  scanRow->addWidget(type);
  form->addRow(QStringLiteral("Label:"), scanRow);
  connect(scan, &QPushButton::clicked, this, [&scanner, label] { scanner.Scan(label->text().toStdString()); });
  connect(type, &QPushButton::clicked, this, [mainDialog, label] { TypeAsScanner(mainDialog, label->text()); });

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

// Beside the dialog instead when the screen has no room below it (the service
// view is tall), and on the screen either way.
void SimulationPanel::ShowBelow(const QWidget& mainDialog) {
  const QRect main = mainDialog.frameGeometry();
  const QRect screen = mainDialog.screen()->availableGeometry();
  const QSize size = sizeHint();
  QPoint at = main.bottomLeft() + QPoint(0, 40);
  if (at.y() + size.height() > screen.bottom()) at = main.topRight() + QPoint(20, 0);
  move(std::min(at.x(), screen.right() - size.width()), std::min(at.y(), screen.bottom() - size.height()));
  show();
}

UsbSerialSource WithSimulatedTracker(UsbSerialSource cables, const sim::SimTracker& tracker) {
  return [cables = std::move(cables), &tracker] {
    std::vector<platform::UsbSerialDevice> devices = cables();
    if (tracker.Plugged()) devices.push_back({"067b", "2303", "simulated", tracker.DevicePath(), ""});
    return devices;
  };
}
