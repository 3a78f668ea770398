// A session seen in the service view, and switching views while it runs.
#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/session/session_fixture.h"
#include "tests/support/qt_test_env.h"

namespace {

TEST_F(SessionTest, SwitchingViewsDuringASessionKeepsItRunning) {
  Open();
  StartSession();
  dialog_->ShowView(app::MainView::Service);
  EXPECT_EQ(Text(res::IDC_BTN_START), "Stop");
  EXPECT_TRUE(Session().m_bRunning);
  EXPECT_TRUE(Enabled(res::IDC_BTN_GPS_ON));
  EXPECT_TRUE(Enabled(res::IDC_EDIT_SERIAL_NO)) << "the service view enables the serial-number box";
  EXPECT_TRUE(Enabled(res::IDC_BTN_BUTTON1)) << "and Button1";
  tracker_->SendKeyReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 3000)) << "the reader goes on";

  dialog_->ShowView(app::MainView::Compact);
  EXPECT_EQ(Text(res::IDC_BTN_START), "Stop");
  EXPECT_FALSE(Enabled(res::IDC_EDIT_SERIAL_NO)) << "never in the compact view";
  EXPECT_FALSE(Enabled(res::IDC_BTN_BUTTON1));
  tracker_->SendKeyReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "2"; }, 3000));

  dialog_->ShowView(app::MainView::Service);
  Click(res::IDC_BTN_START);  // Stop
  EXPECT_FALSE(Enabled(res::IDC_EDIT_SERIAL_NO)) << "outside a session";
  EXPECT_FALSE(Enabled(res::IDC_BTN_BUTTON1));
}

// What the enabled box is for: a label typed, or typed by a scanner, with Enter.
TEST_F(SessionTest, ServiceViewTakesALabelTypedIntoTheSerialNumberBox) {
  Open();
  dialog_->ShowView(app::MainView::Service);
  StartSession();
  auto* serialNo = res::Control<QPlainTextEdit>(dialog_.get(), res::IDC_EDIT_SERIAL_NO);
  serialNo->setFocus();
  QTest::keyClicks(serialNo, "354043051234567");
  QTest::keyClick(serialNo, Qt::Key_Return);
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  EXPECT_TRUE(Log().contains("Get IMEI : 354043051234567\nCORRECT !!!\n")) << Log().toStdString();
  EXPECT_EQ(Session().m_imeiState, 1);
}

TEST_F(SessionTest, ServiceViewCaptionCarriesNoSessionMessage) {
  Open({}, /*withScanner=*/false);
  StartSession();  // COM1 does not open
  EXPECT_EQ(dialog_->windowTitle(), "QZ_381ConfigTools - Open COM1 port fail!! - /dev/no-such-com1: no such device (unplugged?)");
  dialog_->ShowView(app::MainView::Service);
  EXPECT_EQ(dialog_->windowTitle(), "QZ_381ConfigTools") << "the log beside it says so";
  dialog_->ShowView(app::MainView::Compact);
  EXPECT_EQ(dialog_->windowTitle(), "QZ_381ConfigTools - Open COM1 port fail!! - /dev/no-such-com1: no such device (unplugged?)");
}

// What a technician sees with the receiver on: the panel fills, the log scrolls.
TEST_F(SessionTest, ServiceViewScreenshotWithTheReceiverOn) {
  Open();
  dialog_->ShowView(app::MainView::Service);
  StartSession();
  Click(res::IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] {
    const gps::GPS_STATUS gps = Session().m_gps.Snapshot();
    return gps.gsvValid && gps.gsaValid && gps.rmcValid && gps.ttffKnown;
  }, 10000));
  scanner_->Scan("354043051234567");
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  dialog_->repaint();
  SaveScreenshot(dialog_.get(), "main_dialog_service_view_session");
}

}  // namespace
