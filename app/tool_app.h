#pragma once
#include <QApplication>
#include <memory>

#include "app/command_line.h"
#include "app/main_dlg.h"
#include "platform/ui_calls.h"
#include "settings/settings_profile.h"

namespace sim {
class SimLabelScanner;
class SimTracker;
}  // namespace sim

// The application: owns the Qt application and the unit records, and runs the
// main dialog modally.
class CToolApp {
 public:
  CToolApp(int& argc, char** argv);
  ~CToolApp();

  // Runs the program with its options (their port aliases already made, the
  // profile of --profile read); returns the exit code.
  int InitInstance(const CommandLine& options, const std::optional<SettingsProfile>& profile);

 private:
  // --simulate: a tracker listed among the cables, after those of *cables,
  // and a label scanner as COM1. False when no pseudo-terminal could be made.
  bool StartSimulation(UsbSerialSource* cables);

 private:
  QApplication app_;
  platform::UiCalls ui_;
  std::unique_ptr<sim::SimTracker> simulatedTracker_;
  std::unique_ptr<sim::SimLabelScanner> simulatedScanner_;
};
