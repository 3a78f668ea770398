#pragma once
#include <QApplication>
#include <memory>

#include "app/main_dlg.h"
#include "app/records_options.h"
#include "cli/command_line.h"
#include "platform/ui_calls.h"
#include "settings/settings_profile.h"

#if QZ_SIMULATION
namespace sim {
class SimLabelScanner;
class SimTracker;
}  // namespace sim
#endif

namespace app {

// The application: owns the Qt application and the unit records, and runs the
// main dialog modally.
class CToolApp {
 public:
  CToolApp(int& argc, char** argv);
  ~CToolApp();

  // Runs the program with its options (their port aliases already made, the
  // records' options, null when no records are kept, and the profile of
  // --profile read); returns the exit code.
  int InitInstance(const cli::CommandLine& options, const RecordsOptions* recordsOptions,
                   const std::optional<settings::SettingsProfile>& profile);

  // The calls of workers to the user-interface thread, for a window other
  // than the main dialog (the line station's).
  platform::UiCalls& Ui() { return ui_; }

 private:
  QApplication app_;
  platform::UiCalls ui_;
#if QZ_SIMULATION
  // --simulate (pseudo-terminals, so not on Windows): a tracker listed among
  // the cables, after those of *cables, and a label scanner as COM1. False
  // when no pseudo-terminal could be made.
  bool StartSimulation(UsbSerialSource* cables);

  std::unique_ptr<sim::SimTracker> simulatedTracker_;
  std::unique_ptr<sim::SimLabelScanner> simulatedScanner_;
#endif
};

}  // namespace app
