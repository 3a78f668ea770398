#pragma once
#include <gtest/gtest.h>

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "serial/com_port.h"
#include "settings/config_dlg.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#include "tests/settings/config_window.h"
#include "tests/settings/quick_timing.h"

// The configuration dialog on a simulated tracker's port, as a session lends it.
class ConfigDialogTest : public ::testing::Test {
 protected:
  // A tracker with the sample settings, and its port as a session holds it.
  void Tracker(sim::TrackerOptions options = {}) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
    ASSERT_TRUE(tracker_->Start());
    port_ = serial::OpenComPort(tracker_->DevicePath().c_str(), 115200);
    ASSERT_TRUE(port_);
  }
  // Opens the dialog on the port (`setup` prepares it first), runs `during`
  // while it is shown, then leaves it with Exit; false when it did not close.
  bool Run(const std::function<void(QDialog*)>& during, settings::SettingsTiming timing = QuickTiming(),
           const std::function<void(settings::CConfigDlg&)>& setup = {}) {
    bool closed = false;
    settings::CConfigDlg dialog(TestUiCalls(), timing);
    if (setup) setup(dialog);
    WhenModalOpens([&](QWidget* modal) {
      auto* shown = qobject_cast<QDialog*>(modal);
      during(shown);
      Press(shown, res::IDC_BTN_EXIT);
      closed = !shown->isVisible();
      if (!closed) shown->done(0);  // so that a failing test ends
    });
    dialog.RunModal(port_);
    return closed;
  }
  // What the tracker was sent since the opening.
  std::string Sent() const { return tracker_->Received(); }

  std::unique_ptr<sim::SimTracker> tracker_;
  platform::PortHandle port_;
};
