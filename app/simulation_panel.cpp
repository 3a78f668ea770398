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
#include <QTimer>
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
  const QSize size = frameGeometry().size().expandedTo(sizeHint());
  // Below, else beside on the right or the left, else above: the first place
  // where it covers nothing of the main dialog; failing all, below, kept on the screen.
  const QPoint places[] = {main.bottomLeft() + QPoint(0, 40), main.topRight() + QPoint(20, 0),
                           main.topLeft() - QPoint(size.width() + 20, 0),
                           main.topLeft() - QPoint(0, size.height() + 40)};
  QPoint at = places[0];
  for (const QPoint& place : places) {
    if (screen.contains(QRect(place, size))) {
      at = place;
      break;
    }
  }
  move(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())),
       std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height())));
  show();
  mainDialog.window()->installEventFilter(this);  // once: a filter is installed only once per object
}

// The service view is larger than the compact one: follow it, or it would cover the panel.
bool SimulationPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && isVisible() && watched->isWidgetType()) {
    const auto* dialog = static_cast<QWidget*>(watched);
    QTimer::singleShot(0, this, [this, dialog] { ShowBelow(*dialog); });
  }
  return QWidget::eventFilter(watched, event);
}

UsbSerialSource WithSimulatedTracker(UsbSerialSource cables, const sim::SimTracker& tracker) {
  return [cables = std::move(cables), &tracker] {
    std::vector<platform::UsbSerialDevice> devices = cables();
    if (tracker.Plugged()) devices.push_back({"067b", "2303", "simulated", tracker.DevicePath(), ""});
    return devices;
  };
}
