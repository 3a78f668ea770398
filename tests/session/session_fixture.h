#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "res/resource_ids.h"
#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"

// The controls a session enables.
inline constexpr int kSessionControls[] = {
    res::IDC_BTN_GSM_MODULE_VER, res::IDC_BTN_GSM_LED_ON, res::IDC_BTN_FIRMWARE_VER, res::IDC_BTN_STATUS_LED_ON, res::IDC_BTN_STATUS_LED_OFF,
    res::IDC_BTN_GSM_ON,         res::IDC_BTN_GSM_OFF,    res::IDC_BTN_GPS_ON,       res::IDC_BTN_GPS_OFF,       res::IDC_BTN_COLD_START,
    res::IDC_BTN_SETTING,        res::IDC_BTN_VIB_ON,     res::IDC_BTN_VIB_OFF};

// A main dialog with a simulated tracker listed first and selected, and COM1
// either a simulated label scanner or a port that does not exist.
class SessionTest : public ::testing::Test {
 protected:
  void TearDown() override;

  void Open(sim::TrackerOptions options = {}, bool withScanner = true);
  // Clicks Start and waits for the IMEI to arrive.
  void StartSession();
  void Click(int controlId);

  session::DeviceSession& Session() const { return dialog_->Session(); }
  QComboBox* PortList() const;
  res::RichEditControl* LogPane() const;
  QString Log() const;  // the session log's plain text
  // The log's lines with their colours, "text|#rrggbb".
  std::vector<std::string> ColouredLog() const;
  QString Text(int controlId) const;
  bool Enabled(int controlId) const;
  bool LogHas(const QString& text, int milliseconds = 5000) const;
  // The state table's idle state: "Start" enabled, the session controls
  // disabled, Scan and Update enabled, no session running.
  void ExpectIdle() const;
  // What the tracker was sent, all of it (also what it could not understand).
  std::string ToolWrites() const;

  std::unique_ptr<sim::SimTracker> tracker_;
  std::unique_ptr<sim::SimLabelScanner> scanner_;
  std::unique_ptr<app::CMainDlg> dialog_;
};
