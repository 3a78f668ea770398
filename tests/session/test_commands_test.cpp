#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>

#include "platform/tick.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/session/session_fixture.h"
#include "tests/support/port_reading.h"
#include "tests/support/qt_test_env.h"

namespace {

TEST_F(SessionTest, TestButtonsWriteExactlyTheirCommands) {
  Open();
  StartSession();
  struct Case {
    int button;
    const char* written;
  } cases[] = {
      {res::IDC_BTN_GPS_ON, "qz+gpson\r"},          {res::IDC_BTN_GSM_ON, "qz+gsmon\r"},
      {res::IDC_BTN_GSM_OFF, "qz+gsmoff\r"},        {res::IDC_BTN_GSM_LED_ON, "at^ssync=1\r"},
      {res::IDC_BTN_STATUS_LED_ON, "qz+statusledon\r"}, {res::IDC_BTN_STATUS_LED_OFF, "qz+statusledoff\r"},
      {res::IDC_BTN_GSM_MODULE_VER, "ati\r"},       {res::IDC_BTN_FIRMWARE_VER, "qz+fwv\r"},
      {res::IDC_BTN_VIB_ON, "qz+vibon\r"},          {res::IDC_BTN_VIB_OFF, "qz+viboff\r"},
  };
  for (const Case& c : cases) {
    tracker_->ClearReceived();
    Click(c.button);
    EXPECT_TRUE(tracker_->WaitForReceived(c.written, 2000)) << c.written;
    platform::Sleep(50);
    EXPECT_EQ(tracker_->Received(), c.written);
    EXPECT_TRUE(LogPane()->hasFocus() || !LogPane()->isVisible()) << "focus to the (hidden) log";
  }
  EXPECT_TRUE(tracker_->State().vibrationOn == false);
  EXPECT_TRUE(tracker_->State().statusLedOn == false);
  EXPECT_TRUE(tracker_->State().gsmLedOn);
}

TEST_F(SessionTest, GpsOffSendsThreeCommandsAndEmptiesTheVersionBoxes) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::Sirf;
  Open(options);
  StartSession();
  Click(res::IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] { return !Text(res::IDC_EDIT_GPS_VERSION).isEmpty(); }, 5000));
  tracker_->ClearReceived();
  auto start = std::chrono::steady_clock::now();
  Click(res::IDC_BTN_GPS_OFF);
  EXPECT_GE(ElapsedMs(start), 390) << "two 200 ms pauses";
  ASSERT_TRUE(WaitUntil([&] { return tracker_->Received() == "qz+gpsoff\rqz+gpsoff\rqz+gpsoff\r"; }, 2000))
      << tracker_->Received();
  EXPECT_EQ(Text(res::IDC_EDIT_GPS_VERSION), "");
  EXPECT_EQ(Text(res::IDC_EDIT_GPS_VERSION2), "");
  EXPECT_EQ(Session().m_receiverType, 0);
}

TEST_F(SessionTest, GpsOffWithoutPortStillEmptiesTheBoxes) {
  Open();
  res::Control<QLineEdit>(dialog_.get(), res::IDC_EDIT_GPS_VERSION)->setText("GSW3");
  Session().m_receiverType = 1;
  res::FindControl(dialog_.get(), res::IDC_BTN_GPS_OFF)->setEnabled(true);  // only a session enables it; the handler does not care
  Click(res::IDC_BTN_GPS_OFF);
  EXPECT_EQ(Text(res::IDC_EDIT_GPS_VERSION), "");
  EXPECT_EQ(Session().m_receiverType, 0);
  EXPECT_EQ(tracker_->Received(), "");
}

// Only with the port open; the old text stays until a new one is taken.
TEST_F(SessionTest, GpsOnStartsANewTimeToFirstFix) {
  const auto measured = [](gps::GPS_STATUS& s) {
    s.firstSentenceTick = 1234;
    s.ttffKnown = true;
    std::snprintf(s.ttffText, sizeof s.ttffText, "35 Sec");
  };
  Open();
  Session().m_gps.Update(measured);
  res::FindControl(dialog_.get(), res::IDC_BTN_GPS_ON)->setEnabled(true);
  Click(res::IDC_BTN_GPS_ON);
  EXPECT_TRUE(Session().m_gps.Snapshot().ttffKnown) << "no port: nothing changes";

  StartSession();
  Session().m_gps.Update(measured);
  const std::uint32_t before = platform::GetTickCount();
  Click(res::IDC_BTN_GPS_ON);
  const gps::GPS_STATUS s = Session().m_gps.Snapshot();
  EXPECT_TRUE(s.firstSentenceTick == 0 || s.firstSentenceTick - before < 60000) << "counted from a sentence to come";
  EXPECT_FALSE(s.ttffKnown);
  EXPECT_STREQ(s.ttffText, "35 Sec");
}

TEST_F(SessionTest, Button1SendsTheMediaTekQueries) {
  Open();
  StartSession();
  tracker_->ClearReceived();
  auto start = std::chrono::steady_clock::now();
  res::FindControl(dialog_.get(), res::IDC_BTN_START)->setFocus();
  res::Control<QPushButton>(dialog_.get(), res::IDC_BTN_BUTTON1)->setEnabled(true);  // never enabled by the tool itself
  Click(res::IDC_BTN_BUTTON1);
  EXPECT_GE(ElapsedMs(start), 95);
  EXPECT_TRUE(WaitUntil([&] { return tracker_->Received() == "$PMTK000*32\r\n$PMTK605*31\r\n"; }, 2000));
}

TEST_F(SessionTest, TypedLabelEndingInEnterIsCompared) {
  Open();
  StartSession();
  auto* serialNo = res::Control<QPlainTextEdit>(dialog_.get(), res::IDC_EDIT_SERIAL_NO);
  serialNo->setEnabled(true);
  serialNo->setPlainText("354043051234567");
  EXPECT_FALSE(Log().contains("Get IMEI")) << "no line break, nothing happens";
  serialNo->setPlainText("354043051234567\n");  // Enter
  EXPECT_TRUE(Log().contains("Get IMEI : 354043051234567\nCORRECT !!!\n")) << Log().toStdString();
  EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), "354043051234567");
  serialNo->setFocus();
  QFocusEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(serialNo, &focusIn);
  EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), "") << "focus empties it for the next label";
}

}  // namespace
