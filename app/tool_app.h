#pragma once
#include <QApplication>
#include <memory>

#include "app/command_line.h"
#include "platform/ui_calls.h"

namespace sim {
class SimTracker;
}

// The application: owns the Qt application and runs the main dialog modally.
class CToolApp {
 public:
  CToolApp(int& argc, char** argv);
  ~CToolApp();

  // Runs the program with its options; returns the exit code.
  int InitInstance(const CommandLine& options);

 private:
  QApplication app_;
  platform::UiCalls ui_;
  std::unique_ptr<sim::SimTracker> simulatedTracker_;
};
