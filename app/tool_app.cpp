#include "app/tool_app.h"

#include <cstdio>

#include "app/main_dlg.h"
#include "app/simulation_panel.h"
#include "sim/label_scanner.h"
#include <QTimer>
#include "platform/port_names.h"
#include "sim/sim_tracker.h"

namespace {

constexpr std::uint32_t kUpdateEndWaitMs = 30 * 60 * 1000;

}  // namespace

CToolApp::CToolApp(int& argc, char** argv)
    : app_(argc, argv), ui_([this] { QMetaObject::invokeMethod(&app_, [this] { ui_.ServePending(); }, Qt::QueuedConnection); }) {
  QApplication::setApplicationName(QStringLiteral("QZ380Test"));
  QApplication::setApplicationDisplayName(QStringLiteral("QZ380Test Application"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
}

CToolApp::~CToolApp() = default;

int CToolApp::InitInstance(const CommandLine& options) {
  ExtraPorts extra;
  for (const std::string& port : options.ports) extra.names.push_back(port);
  if (options.simulate && !StartSimulation(&extra)) {
    std::fprintf(stderr, "qz380test: cannot start the simulated devices (no pseudo-terminal)\n");
    return 1;
  }
  CMainDlg dialog(ui_, extra);
  std::unique_ptr<SimulationPanel> panel;
  if (options.simulate) {
    panel = std::make_unique<SimulationPanel>(*simulatedTracker_, *simulatedScanner_,
                                              QString::fromStdString(sim::ModuleIdentity().imei), &dialog);
    QTimer::singleShot(0, panel.get(), [&] { panel->ShowBelow(dialog); });
  }
  dialog.exec();
  // Ending the program would cut a firmware transfer short and could leave the
  // tracker without a working image: a running update is let finish. Its own
  // time-outs end it; the bound only guards against a fault.
  if (dialog.UpdateRunning()) {
    std::fprintf(stderr, "qz380test: the firmware update goes on; the program ends when it has\n");
    dialog.WaitForUpdates(kUpdateEndWaitMs);
  }
  return 0;
}

bool CToolApp::StartSimulation(ExtraPorts* ports) {
  simulatedTracker_ = std::make_unique<sim::SimTracker>();
  simulatedScanner_ = std::make_unique<sim::SimLabelScanner>();
  if (!simulatedTracker_->Start() || !simulatedScanner_->Start()) return false;
  ports->names.push_back(simulatedTracker_->DevicePath());
  platform::SetPortAlias("COM1", simulatedScanner_->DevicePath());
  return true;
}
