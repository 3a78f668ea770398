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
#include <QVBoxLayout>
#include <algorithm>

#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"

namespace app {

namespace {

// The widest a device's path is shown; its tooltip holds it whole.
constexpr int kPathWidth = 260;

}  // namespace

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

SimulationPanel::SimulationPanel(sim::SimTracker& tracker, sim::SimLabelScanner& scanner, const QString& trackerImei,
                                 QWidget* mainDialog)
    : QWidget(mainDialog, Qt::Tool) {
  // A window of the modal main dialog's own, so it takes input while the dialog runs.
  setWindowTitle(QStringLiteral("Simulated devices"));
  // Narrow, the labels above their fields, so it fits beside the service view
  // on a laptop's screen.
  auto* form = new QFormLayout(this);
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  const auto path = [this](const std::string& text) {
    auto* shown = new QLabel(QString::fromStdString(text), this);
    shown->setToolTip(shown->text());
    shown->setMaximumWidth(kPathWidth);
    shown->setText(shown->fontMetrics().elidedText(shown->text(), Qt::ElideLeft, kPathWidth));
    return shown;
  };
  form->addRow(QStringLiteral("Tracker:"), path(tracker.DevicePath()));
  form->addRow(QStringLiteral("Label scanner (COM1):"), path(scanner.DevicePath()));

  auto* label = new QLineEdit(trackerImei, this);
  label->setObjectName(QStringLiteral("label"));
  auto* scan = new QPushButton(QStringLiteral("Scan label"), this);
  auto* type = new QPushButton(QStringLiteral("Type label"), this);
  auto* scanRow = new QHBoxLayout;
  scanRow->addWidget(scan);
  scanRow->addWidget(type);
  auto* labelRows = new QVBoxLayout;
  labelRows->addWidget(label);
  labelRows->addLayout(scanRow);
  form->addRow(QStringLiteral("Label:"), labelRows);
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

PanelPlacement PlacePanel(const QRect& main, const QSize& panel, const QRect& screen) {
  constexpr int kGapX = 20, kGapY = 40;
  const QPoint places[] = {main.bottomLeft() + QPoint(0, kGapY), main.topRight() + QPoint(kGapX, 0),
                           main.topLeft() - QPoint(panel.width() + kGapX, 0),
                           main.topLeft() - QPoint(0, panel.height() + kGapY)};
  for (const QPoint& place : places)
    if (screen.contains(QRect(place, panel))) return {place, main.topLeft()};
  // Room made beside the window, at the screen's left, or below it, at its
  // top, with as small a gap as it takes.
  const int spareX = screen.width() - main.width() - panel.width();
  if (spareX >= 0) {
    const QPoint at(screen.left(), std::clamp(main.top(), screen.top(), screen.bottom() + 1 - main.height()));
    return {at + QPoint(main.width() + std::min(spareX, kGapX), 0), at};
  }
  const int spareY = screen.height() - main.height() - panel.height();
  if (spareY >= 0) {
    const QPoint at(std::clamp(main.left(), screen.left(), screen.right() + 1 - main.width()), screen.top());
    return {at + QPoint(0, main.height() + std::min(spareY, kGapY)), at};
  }
  const QPoint below = places[0];
  return {{std::clamp(below.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width())),
           std::clamp(below.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height()))},
          main.topLeft()};
}

void SimulationPanel::ShowBelow(QWidget& mainDialog) {
  const QSize size = frameGeometry().size().expandedTo(sizeHint());
  const PanelPlacement placed =
      PlacePanel(mainDialog.frameGeometry(), size, mainDialog.screen()->availableGeometry());
  if (placed.main != mainDialog.frameGeometry().topLeft()) mainDialog.move(placed.main);
  move(placed.panel);
  show();
  mainDialog.window()->installEventFilter(this);  // once: a filter is installed only once per object
}

// The service view is larger than the compact one: follow it, or it would cover the panel.
bool SimulationPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && isVisible() && watched->isWidgetType()) {
    auto* dialog = static_cast<QWidget*>(watched);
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

}  // namespace app
