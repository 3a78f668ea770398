#include <QLineEdit>
#include <QPushButton>

#include "app/simulation_panel.h"
#include "platform/port_names.h"
#include "res/resource_ids.h"
#include "tests/session/session_fixture.h"
#include "tests/support/qt_test_env.h"

namespace {

QPushButton* Button(QWidget* panel, const QString& text) {
  for (QPushButton* b : panel->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// What a user of --simulate does: Start, GPS on, scan the label, press the key,
// type the label.
TEST_F(SessionTest, SimulationPanelDrivesTheSimulatedDevices) {
  Open();
  SimulationPanel panel(*tracker_, *scanner_, "354043051234567", dialog_.get());
  panel.show();
  StartSession();
  Click(IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] { return State().gps.Snapshot().gsaValid; }, 8000)) << "the receiver's fix";

  Button(&panel, "Scan label")->click();
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  ASSERT_TRUE(WaitUntil([&] { return State().imeiState == 1; }, 2000));
  Button(&panel, "Press the key")->click();
  Button(&panel, "Shake it")->click();
  EXPECT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_KEY_COUNT) == "1" && Text(IDC_EDIT_VIB_COUNT) == "1"; }, 3000));

  panel.findChild<QLineEdit*>("label")->setText("354043051234500");
  Button(&panel, "Scan label")->click();
  ASSERT_TRUE(LogHas("ERROR !!!"));
  ASSERT_TRUE(WaitUntil([&] { return State().imeiState == 2; }, 2000));

  // As a keyboard-style scanner, into the port list that has the focus.
  PortList()->setFocus();
  const QString ports = PortList()->currentText();
  panel.findChild<QLineEdit*>("label")->setText("354043051234567");
  Button(&panel, "Type label")->click();
  EXPECT_TRUE(Log().endsWith("Get IMEI : 354043051234567\nCORRECT !!!\n")) << Log().toStdString();
  EXPECT_EQ(State().imeiState, 1);
  EXPECT_EQ(PortList()->currentText(), ports);
  EXPECT_TRUE(dialog_->isVisible());
  dialog_->repaint();
  SaveScreenshot(dialog_.get(), "main_dialog_session_wrong_label");
  SaveScreenshot(&panel, "simulation_panel");
}

}  // namespace
