#include "app/tool_app.h"

#include <cstdio>

#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "sim/sim_tracker.h"

CToolApp::CToolApp(int& argc, char** argv)
    : app_(argc, argv), ui_([this] { QMetaObject::invokeMethod(&app_, [this] { ui_.ServePending(); }, Qt::QueuedConnection); }) {
  QApplication::setApplicationName(QStringLiteral("QZ380Test"));
  QApplication::setApplicationDisplayName(QStringLiteral("QZ380Test Application"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
}

CToolApp::~CToolApp() = default;

int CToolApp::InitInstance(const CommandLine& options) {
  for (const auto& [name, path] : options.aliases) platform::SetPortAlias(name, path);
  ExtraPorts extra;
  for (const std::string& port : options.ports) extra.names.push_back(port);
  if (options.simulate) {
    simulatedTracker_ = std::make_unique<sim::SimTracker>();
    if (!simulatedTracker_->Start()) {
      std::fprintf(stderr, "qz380test: cannot start the simulated tracker (no pseudo-terminal)\n");
      return 1;
    }
    extra.names.push_back(simulatedTracker_->DevicePath());
  }
  {
    CMainDlg dialog(ui_, extra);
    dialog.exec();
  }
  return 0;
}
