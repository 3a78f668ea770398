#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "platform/registry_memory.h"
#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"

// A main dialog with a simulated tracker listed first and selected, and COM1
// either a simulated label scanner or a port that does not exist.
class SessionTest : public ::testing::Test {
 protected:
  void TearDown() override;

  void Open(sim::TrackerOptions options = {}, bool withScanner = true);
  // Clicks Start and waits for the IMEI to arrive.
  void StartSession();
  void Click(int controlId);

  SessionState& State() const { return *dialog_->State(); }
  QComboBox* PortList() const;
  RichEditControl* LogPane() const;
  QString Log() const;  // the session log's plain text
  // The log's lines with their colours, "text|#rrggbb".
  std::vector<std::string> ColouredLog() const;
  QString Text(int controlId) const;
  bool Enabled(int controlId) const;
  bool LogHas(const QString& text, int milliseconds = 5000) const;
  // What the tracker was sent, all of it (also what it could not understand).
  std::string ToolWrites() const;

  platform::MemoryRegistry noCables_;
  std::unique_ptr<sim::SimTracker> tracker_;
  std::unique_ptr<sim::SimLabelScanner> scanner_;
  std::unique_ptr<CMainDlg> dialog_;
};
