#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/simulation_panel.h"
#include "platform/port_names.h"
#include "res/dialog_builder.h"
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
  app::SimulationPanel panel(*tracker_, *scanner_, "354043051234567", dialog_.get());
  panel.show();
  StartSession();
  Click(res::IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] { return Session().m_gps.Snapshot().gsaValid; }, 8000)) << "the receiver's fix";

  Button(&panel, "Scan label")->click();
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  ASSERT_TRUE(WaitUntil([&] { return Session().m_imeiState == 1; }, 2000));
  Button(&panel, "Press the key")->click();
  Button(&panel, "Shake it")->click();
  EXPECT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1" && Text(res::IDC_EDIT_VIB_COUNT) == "1"; }, 3000));

  panel.findChild<QLineEdit*>("label")->setText("354043051234500");
  Button(&panel, "Scan label")->click();
  ASSERT_TRUE(LogHas("ERROR !!!"));
  ASSERT_TRUE(WaitUntil([&] { return Session().m_imeiState == 2; }, 2000));

  // As a keyboard-style scanner, into the port list that has the focus.
  PortList()->setFocus();
  const QString ports = PortList()->currentText();
  panel.findChild<QLineEdit*>("label")->setText("354043051234567");
  Button(&panel, "Type label")->click();
  EXPECT_TRUE(Log().endsWith("Get IMEI : 354043051234567\nCORRECT !!!\n")) << Log().toStdString();
  EXPECT_EQ(Session().m_imeiState, 1);
  EXPECT_EQ(PortList()->currentText(), ports);
  EXPECT_TRUE(dialog_->isVisible());
  dialog_->repaint();
  SaveScreenshot(dialog_.get(), "main_dialog_session_wrong_label");
  SaveScreenshot(&panel, "simulation_panel");
  EXPECT_LE(panel.frameGeometry().width(), 330) << "narrow enough to stand beside the service view on a 1366-wide screen";
}

QStringList PortItems(const app::CMainDlg& dialog) {
  auto* list = res::Control<QComboBox>(&dialog, res::IDC_COMBO_PORT);
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// What a user of --simulate does with the cable: Start, Unplug, see the port
// go, Plug in, see it come back selected, Start. The list follows the cables
// only while no session runs.
TEST_F(SessionTest, SimulatedCableComesAndGoesFromThePanel) {
  tracker_ = std::make_unique<sim::SimTracker>();
  ASSERT_TRUE(tracker_->Start());
  scanner_ = std::make_unique<sim::SimLabelScanner>();
  ASSERT_TRUE(scanner_->Start());
  platform::SetPortAlias("COM1", scanner_->DevicePath());
  std::vector<platform::UsbSerialDevice> otherCables;
  dialog_ = std::make_unique<app::CMainDlg>(TestUiCalls(), app::ExtraPorts{},
                                       app::WithSimulatedTracker([&] { return otherCables; }, *tracker_));
  dialog_->show();
  app::SimulationPanel panel(*tracker_, *scanner_, "354043051234567", dialog_.get());
  const QString tracker = QString::fromStdString(tracker_->DevicePath() + ":");
  auto* list = res::Control<QComboBox>(dialog_.get(), res::IDC_COMBO_PORT);
  EXPECT_EQ(PortItems(*dialog_), (QStringList{tracker, "COM1:"}));
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), "USB 067b:2303, serial simulated");
  SaveScreenshot(dialog_.get(), "main_dialog_simulated_cable");

  StartSession();
  otherCables.push_back({"067b", "23c3", "", "ttyUSB7", "/dev/serial/by-id/usb-Prolific-if00-port0"});
  WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(PortItems(*dialog_), (QStringList{tracker, "COM1:"})) << "unchanged during the session";

  QPushButton* cable = Button(&panel, "Unplug");
  ASSERT_NE(cable, nullptr);
  cable->click();
  EXPECT_EQ(cable->text(), "Plug in");
  ASSERT_TRUE(LogHas("Port lost"));
  ASSERT_TRUE(WaitUntil([&] { return PortItems(*dialog_) == QStringList{"ttyUSB7:", "COM1:"}; }, 3000))
      << "once idle: the pulled cable goes, the new one comes"
      << PortItems(*dialog_).join(' ').toStdString();
  EXPECT_EQ(list->currentIndex(), 0);
  SaveScreenshot(&panel, "simulation_panel_unplugged");

  cable->click();
  EXPECT_EQ(cable->text(), "Unplug");
  ASSERT_TRUE(WaitUntil([&] { return list->count() == 3 && list->currentText() == tracker; }, 3000))
      << "plugged in again: on top and selected";
  StartSession();
  EXPECT_EQ(Log().count("Device found!!"), 2);
}

// The panel never covers the main window where the screen has room for both,
// the service view on a laptop's screen included ("Port lost" in its log was
// hidden under the panel).
TEST(SimulationPanelPlace, CoversNothingOfTheMainWindowWhereTheScreenHasRoom) {
  const QSize panel(330, 190);
  const struct {
    const char* legend;
    QRect screen;  // the free area, without the taskbar
    QRect main;    // the main window's frame
    bool room;     // the screen has room for both
  } cases[] = {
      {"the compact view: below it", {0, 0, 1366, 728}, {200, 100, 664, 130}, true},
      {"the service view on 1920x1080: beside it", {0, 0, 1920, 1040}, {300, 100, 1014, 722}, true},
      {"the service view on 1366x768: it moves left to make room", {0, 0, 1366, 728}, {176, 0, 1014, 722}, true},
      {"a screen too small for both: below, over it", {0, 0, 1024, 728}, {5, 0, 1014, 722}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    const app::PanelPlacement placed = app::PlacePanel(c.main, panel, c.screen);
    const QRect main(placed.main, c.main.size());
    const QRect at(placed.panel, panel);
    EXPECT_TRUE(c.screen.contains(at)) << "the panel is on the screen";
    EXPECT_TRUE(c.screen.contains(main) || main.topLeft() == c.main.topLeft()) << "the window stays on it";
    EXPECT_EQ(at.intersects(main), !c.room);
  }
}

}  // namespace
