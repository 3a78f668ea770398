#include "app/tool_app.h"

#include <QTimer>
#include <cstdio>

#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "platform/stop_requests.h"
#if QZ_SIMULATION
#include "app/simulation_panel.h"
#include "sim/label_scanner.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#endif

namespace app {

namespace {

constexpr std::uint32_t kUpdateEndWaitMs = 30 * 60 * 1000;

}  // namespace

CToolApp::CToolApp(int& argc, char** argv)
    : app_(argc, argv), ui_([this] { QMetaObject::invokeMethod(&app_, [this] { ui_.ServePending(); }, Qt::QueuedConnection); }) {
  // No display name: the desktop would append it to every window's caption.
  QApplication::setApplicationName(QStringLiteral("QZ380Test"));
  QApplication::setApplicationVersion(QStringLiteral(QZ_VERSION));
  // Ties the windows to the menu entry qz380test.desktop (the Wayland app ID).
  QGuiApplication::setDesktopFileName(QStringLiteral("qz380test"));
}

CToolApp::~CToolApp() = default;

int CToolApp::InitInstance(const cli::CommandLine& options, const RecordsOptions* recordsOptions,
                           const std::optional<settings::SettingsProfile>& profile) {
  ExtraPorts extra;
  for (const std::string& port : options.ports) extra.names.push_back(port);
  UsbSerialSource cables = [] { return platform::UsbSerialLister().List(); };
#if QZ_SIMULATION
  if (options.simulate && !StartSimulation(&cables)) {
    std::fprintf(stderr, "qz380test: cannot start the simulated devices (no pseudo-terminal)\n");
    return 1;
  }
#endif
  auto dialog = std::make_unique<CMainDlg>(ui_, extra, cables);
  // What the records tell is shown in the window (WindowRecordsReport).
  // Without records the dialog keeps its recorder that writes nowhere.
  UnitRecords records;
  if (recordsOptions != nullptr) {
    records = StartUnitRecords(*recordsOptions, WindowRecordsReport(dialog->Link()));
    dialog->SetRecords(records);
  }
  if (profile) dialog->SetSettingsProfile(*profile);
  if (options.serviceView) dialog->ShowView(MainView::Service);
#if QZ_SIMULATION
  std::unique_ptr<SimulationPanel> panel;
  if (options.simulate) {
    panel = std::make_unique<SimulationPanel>(*simulatedTracker_, *simulatedScanner_,
                                              QString::fromStdString(sim::ModuleIdentity().imei), dialog.get());
    QTimer::singleShot(0, panel.get(), [&] { panel->ShowBelow(*dialog); });
  }
#endif
  // A stop request ends the program as the close box does; the listener is
  // gone before the dialog is.
  platform::InstallStopRequests();
  platform::SetStopListener([window = dialog.get()] {
    QMetaObject::invokeMethod(window, [window] { window->EndOnStopRequest(); }, Qt::QueuedConnection);
  });
  dialog->exec();
  platform::SetStopListener({});
  // Ending the program would cut a firmware transfer short and could leave the
  // tracker without a working image: a running update is let finish. Its own
  // time-outs end it; the bound only guards against a fault.
  if (dialog->UpdateRunning()) {
    std::fprintf(stderr, "qz380test: the firmware update goes on; the program ends when it has\n");
    dialog->WaitForUpdates(kUpdateEndWaitMs);
  }
#if QZ_SIMULATION
  panel.reset();
#endif
  dialog.reset();  // a session still running ends here, and its record is queued
  if (records.service) {
    records.service->RequestStop();
    if (!ui_.WaitServing(*records.service->Worker(), kRecordsEndWaitMs)) ReportRecordsNotEnded();
  }
  return 0;
}

#if QZ_SIMULATION
bool CToolApp::StartSimulation(UsbSerialSource* cables) {
  simulatedTracker_ = std::make_unique<sim::SimTracker>();
  simulatedScanner_ = std::make_unique<sim::SimLabelScanner>();
  simulatedTracker_->PutMessages(sim::SampleSettingsMessages());
  if (!simulatedTracker_->Start() || !simulatedScanner_->Start()) return false;
  *cables = WithSimulatedTracker(*cables, *simulatedTracker_);
  platform::SetPortAlias("COM1", simulatedScanner_->DevicePath());
  return true;
}
#endif

}  // namespace app
