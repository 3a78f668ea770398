#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/port_names.h"
#include "platform/tick.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "tests/session/session_fixture.h"
#include "tests/support/port_reading.h"
#include "tests/support/qt_test_env.h"

namespace {

TEST_F(SessionTest, StartFindsTheTrackerAndStopEndsTheSession) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::Sirf;  // its banners fill boxes 1011 and 1012
  Open(options);
  ExpectIdle();

  StartSession();
  EXPECT_EQ(Text(res::IDC_EDIT_IMEI), "354043051234567");
  EXPECT_EQ(Text(res::IDC_BTN_START), "Stop");
  for (int id : kSessionControls) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(res::IDC_BTN_SCAN));
  EXPECT_FALSE(Enabled(res::IDC_BTN_UPDATE));
  EXPECT_FALSE(Enabled(res::IDC_BTN_BUTTON1)) << "never enabled";
  EXPECT_FALSE(Enabled(res::IDC_EDIT_SERIAL_NO)) << "never enabled";
  EXPECT_TRUE(Log().startsWith("Device found!!\n")) << Log().toStdString();
  EXPECT_EQ(ColouredLog()[0], "Device found!!|#000000");
  EXPECT_EQ(ToolWrites().rfind("ati\r", 0), 0u);
  EXPECT_NE(ToolWrites().find("at+gsn\r"), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return scanner_->ToolLineSpeed() == 9600; }, 2000)) << "COM1 opened for the scanner";
  EXPECT_EQ(Text(res::IDC_EDIT_KEY_COUNT), "0");
  EXPECT_EQ(Text(res::IDC_EDIT_VIB_COUNT), "0");

  Click(res::IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] { return !Text(res::IDC_EDIT_GPS_VERSION).isEmpty(); }, 5000));
  EXPECT_TRUE(Text(res::IDC_EDIT_GPS_VERSION).startsWith("GSW3")) << Text(res::IDC_EDIT_GPS_VERSION).toStdString();
  EXPECT_FALSE(Text(res::IDC_EDIT_GPS_VERSION2).isEmpty());
  tracker_->SendKeyReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 3000));

  Click(res::IDC_BTN_START);  // Stop
  ExpectIdle();
  EXPECT_EQ(Text(res::IDC_EDIT_GPS_VERSION), "");
  EXPECT_EQ(Text(res::IDC_EDIT_GPS_VERSION2), "");
  EXPECT_EQ(Text(res::IDC_EDIT_IMEI), "354043051234567") << "kept";
  EXPECT_EQ(Text(res::IDC_EDIT_KEY_COUNT), "1") << "kept";
  EXPECT_TRUE(serial::OpenComPort(tracker_->DevicePath().c_str(), 115200)) << "the tracker's port was released";
  EXPECT_TRUE(serial::OpenComPort(scanner_->DevicePath().c_str(), 9600)) << "the scanner's port was released";
}

TEST_F(SessionTest, StartThatFindsNoTrackerStaysIdle) {
  struct Case {
    const char* legend;
    sim::AnswerMode mode;
    bool selectTracker;
    std::vector<std::string> logged;
    const char* caption;
  } cases[] = {
      {"nothing selected", sim::AnswerMode::Prompt, false, {"Open COM port fail!!|#ff0000", "no port selected|#ff0000"},
       "QZ_381ConfigTools - Open COM port fail!! - no port selected"},
      {"silent tracker", sim::AnswerMode::Silent, true, {"Device does not found!!|#ff0000"},
       "QZ_381ConfigTools - Device does not found!!"},
  };
  for (const Case& c : cases) {
    sim::TrackerOptions options;
    options.answerMode = c.mode;
    Open(options);
    if (!c.selectTracker) PortList()->setCurrentIndex(-1);
    Click(res::IDC_BTN_START);
    EXPECT_EQ(ColouredLog(), c.logged) << c.legend;
    EXPECT_EQ(dialog_->windowTitle().toStdString(), c.caption) << c.legend;
    ExpectIdle();
    EXPECT_TRUE(serial::OpenComPort(tracker_->DevicePath().c_str(), 115200)) << c.legend << ": port not held";
  }
}

std::string Caption(const app::CMainDlg& dialog) { return dialog.windowTitle().toStdString(); }

// The compact window shows no log: the caption tells what went wrong.
TEST_F(SessionTest, LatestSessionMessageShowsInTheCaptionUntilTheNextStart) {
  Open();
  const int tracker = PortList()->currentIndex();
  PortList()->setCurrentIndex(-1);
  Click(res::IDC_BTN_START);
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools - Open COM port fail!! - no port selected");

  PortList()->setCurrentIndex(tracker);
  StartSession();
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools") << "Start cleared it";
  tracker_->SendFromTracker(std::string(5000, 'x'));
  ASSERT_TRUE(LogHas("data size is out of buffer"));
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools - data size is out of buffer");
  dialog_->CheckImei("000000000000000\r");
  ASSERT_TRUE(LogHas("ERROR !!!"));
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools - data size is out of buffer") << "a wrong label is no session message";
  Click(res::IDC_BTN_START);  // Stop
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools - data size is out of buffer") << "kept until the next Start";
}

// Records whether a widget was enabled each time it was painted.
class PaintedStates : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) enabled.push_back(static_cast<QWidget*>(watched)->isEnabled());
    return false;
  }
  std::vector<bool> enabled;
};

// A silent tracker keeps the device check going for seconds: meanwhile the
// window paints, shows Start disabled and drops what the user does.
TEST_F(SessionTest, DuringTheDeviceCheckTheWindowPaintsShowsStartDisabledAndTakesNoInput) {
  sim::TrackerOptions options;
  options.answerMode = sim::AnswerMode::Silent;
  Open(options);
  int chooserCalls = 0;
  dialog_->SetFirmwareChooser([&](QWidget*) {
    ++chooserCalls;
    return QString();
  });
  PaintedStates start;
  res::FindControl(dialog_.get(), res::IDC_BTN_START)->installEventFilter(&start);
  const QString port = PortList()->currentText();
  bool userActed = false;
  QTimer::singleShot(300, dialog_.get(), [&] {
    userActed = true;
    QTest::mouseClick(res::FindControl(dialog_.get(), res::IDC_BTN_UPDATE), Qt::LeftButton);
    QTest::keyClicks(PortList(), "x");
    QTest::keyClick(PortList(), Qt::Key_Return);  // would end the dialog
  });
  const auto clicked = std::chrono::steady_clock::now();
  Click(res::IDC_BTN_START);
  EXPECT_GE(ElapsedMs(clicked), 1000) << "a silent tracker's check takes seconds";
  EXPECT_TRUE(userActed) << "during the check";
  EXPECT_NE(std::find(start.enabled.begin(), start.enabled.end(), false), start.enabled.end())
      << "Start was painted disabled";
  EXPECT_TRUE(LogHas("Device does not found!!"));
  WaitUntil([] { return false; }, 100);  // input held back would arrive now
  EXPECT_EQ(chooserCalls, 0) << "the click on Update was dropped";
  EXPECT_EQ(PortList()->currentText(), port) << "the keys were dropped";
  EXPECT_TRUE(dialog_->isVisible()) << "Enter was dropped";
  EXPECT_TRUE(Enabled(res::IDC_BTN_START));
}

TEST_F(SessionTest, ScannedLabelInPiecesIsComparedOnceAsOneText) {
  Open();
  StartSession();
  scanner_->Scan("354043051234567", {5, 5}, std::chrono::milliseconds(700));  // "35404" "30512" "34567\r"
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  const QString log = Log();
  EXPECT_TRUE(log.contains("Get IMEI : 35404Get IMEI : 3540430512Get IMEI : 354043051234567\nCORRECT !!!\n"))
      << log.toStdString();
  EXPECT_EQ(log.count("CORRECT"), 1);
  EXPECT_EQ(ColouredLog().back(), "CORRECT !!!|#0000ff");
  EXPECT_TRUE(WaitUntil([&] { return Session().m_imeiState == 1; }, 2000)) << "set right after the log line";
  EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), "354043051234567") << "the trimmed label";

  scanner_->Scan("354043051234560");  // its check digit is wrong, too
  ASSERT_TRUE(LogHas("label check digit wrong"));
  const std::vector<std::string> lines = ColouredLog();
  EXPECT_EQ(lines[lines.size() - 2], "ERROR !!!|#ff0000");
  EXPECT_EQ(lines.back(), "label check digit wrong: misread?|#ff0000");
  EXPECT_TRUE(WaitUntil([&] { return Session().m_imeiState == 2; }, 2000));
}

TEST_F(SessionTest, AnEmptySideNeverMatches) {
  struct Case {
    const char* legend;
    const char* imei;  // box 1020
    const char* label;
  } cases[] = {
      {"a bare carriage return with no IMEI read", "", "\r"},
      {"a label with no IMEI read", "", "354043051234567\r"},
      {"an empty label against an IMEI", "354043051234567", "\r\n"},
  };
  Open();
  for (const Case& c : cases) {
    // The IMEI as the tracker's answer brings it, through the session's dispatch.
    if (*c.imei != '\0') {
      const std::string answer = std::string("at+gsn\r\r\n") + c.imei + "\r\n";
      dialog_->Session().DispatchReceived(answer.c_str(), static_cast<unsigned>(answer.size()));
    }
    res::Control<res::RichEditControl>(dialog_.get(), res::IDC_RICH_LOG)->clear();
    dialog_->CheckImei(c.label);
    EXPECT_EQ(ColouredLog(), std::vector<std::string>{"ERROR !!!|#ff0000"}) << c.legend;
    EXPECT_EQ(Session().m_imeiState, 2) << c.legend;
  }
}

// The label written back into the box must not start a new comparison, even
// when it still holds a line break inside.
TEST_F(SessionTest, LabelWithAnInnerLineBreakIsComparedOnce) {
  struct Case {
    const char* legend;
    const char* received;
    const char* shown;  // what box 1022 then shows
  } cases[] = {
      {"two scans in one read", "354043051234567\r354043051234567\r", "354043051234567\n354043051234567"},
      {"a CR LF scanner's LF left over from the last read", "\n354043051234567\r", "\n354043051234567"},
      {"CR LF then CR", "354043051234567\r\n\r", "354043051234567\n"},
  };
  Open();
  for (const Case& c : cases) {
    LogPane()->clear();
    dialog_->CheckImei(c.received);
    EXPECT_EQ(Log(), "ERROR !!!\n") << c.legend;
    EXPECT_EQ(Session().m_imeiState, 2) << c.legend;
    EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), c.shown) << c.legend;
  }
}

TEST_F(SessionTest, TrackerOnCom1OpensNoScanner) {
  Open();
  platform::SetPortAlias("COM1", tracker_->DevicePath());
  PortList()->setCurrentIndex(PortList()->findText("COM1:"));
  StartSession();
  EXPECT_FALSE(Log().contains("COM1")) << "COM1, held by the session, would not have opened for the scanner";
  EXPECT_EQ(scanner_->ToolLineSpeed(), 9600u) << "the scanner's own default, never set by the tool";
}

TEST_F(SessionTest, MissingCom1LeavesTheSessionRunningWithoutScanner) {
  Open({}, /*withScanner=*/false);
  StartSession();
  EXPECT_TRUE(Log().startsWith("Device found!!\nOpen COM1 port fail!!\n")) << Log().toStdString();
  EXPECT_EQ(ColouredLog()[1], "Open COM1 port fail!!|#ff0000");
  EXPECT_EQ(Caption(*dialog_), "QZ_381ConfigTools - Open COM1 port fail!! - /dev/no-such-com1: no such device (unplugged?)");
  EXPECT_EQ(Text(res::IDC_BTN_START), "Stop");
}

TEST_F(SessionTest, NextStartClearsWhatStopKept) {
  Open();
  StartSession();
  tracker_->SendVibrationReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_VIB_COUNT) == "1"; }, 3000));
  scanner_->Scan("354043051234567");
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  ASSERT_TRUE(WaitUntil([&] { return Session().m_imeiState == 1; }, 2000));
  Click(res::IDC_BTN_START);  // Stop
  EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), "354043051234567");
  EXPECT_EQ(Session().m_imeiState, 1);

  Click(res::IDC_BTN_START);
  EXPECT_EQ(Text(res::IDC_EDIT_SERIAL_NO), "");
  EXPECT_EQ(Session().m_imeiState, 0);
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_VIB_COUNT) == "0"; }, 3000)) << "the new reader shows 0";
  EXPECT_EQ(Text(res::IDC_EDIT_KEY_COUNT), "0");
  ASSERT_TRUE(WaitUntil([&] { return !Text(res::IDC_EDIT_IMEI).isEmpty(); }, 5000)) << "emptied, then read again";
}

TEST_F(SessionTest, FloodWithoutLineEndsIsDroppedAndTheSessionRecovers) {
  Open({}, false);
  StartSession();
  tracker_->SendFromTracker(std::string(10000, 'x'));
  ASSERT_TRUE(LogHas("data size is out of buffer"));
  tracker_->SendFromTracker("\r\nKey INT\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 5000)) << "reading went on";
  EXPECT_TRUE(LogHas("Key INT")) << "and the next line was logged";
  EXPECT_LE(Log().count("data size is out of buffer"), 3) << "once per full buffer, not at every poll";
}

TEST_F(SessionTest, ScannerFloodIsDroppedWholeAndTheNextLabelIsCompared) {
  const std::string imei = "354043051234567";
  struct Case {
    const char* legend;
    std::string flood;  // sent with a carriage return at its end
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"a flood ending in its own carriage return, in pieces", std::string(300, '7'), {100, 100}},
      {"a flood without one, a label right behind it: the label's end ends the flood", std::string(140, '7') + imei,
       {}},
  };
  Open();
  StartSession();
  for (const Case& c : cases) {
    res::Control<res::RichEditControl>(dialog_.get(), res::IDC_RICH_LOG)->clear();
    scanner_->Scan(c.flood, c.pieces, std::chrono::milliseconds(100));
    ASSERT_TRUE(LogHas("data size is out of buffer")) << c.legend;
    platform::Sleep(700);  // the whole flood is in and dropped
    scanner_->Scan(imei);
    ASSERT_TRUE(LogHas("CORRECT !!!")) << c.legend << ": " << Log().toStdString();
    EXPECT_FALSE(Log().contains("ERROR")) << c.legend << ": nothing of the flood was compared";
    EXPECT_EQ(Log().count("data size is out of buffer"), 1) << c.legend << ": once per flood, not at every poll";
  }
}

TEST_F(SessionTest, FirstLineAfterAPauseIsNotGluedToTheTailBeforeIt) {
  Open({}, false);
  StartSession();
  tracker_->SendFromTracker("Vibration, an unfinished line");
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_VIB_COUNT) == "1"; }, 3000)) << "the reader holds the tail";
  dialog_->Session().m_bReaderPaused = true;  // as the configuration dialog does while it is open
  platform::Sleep(1500);
  dialog_->Session().m_bReaderPaused = false;
  tracker_->SendFromTracker("after the pause\r\n");
  ASSERT_TRUE(LogHas("after the pause")) << Log().toStdString();
  EXPECT_EQ(ColouredLog().back(), "after the pause|#007d00");
  EXPECT_EQ(Text(res::IDC_EDIT_VIB_COUNT), "1") << "the old tail is not searched again";
}

// Esc ends the modal run; the program ends once the dialog is destroyed, which
// waits for the session's workers. Each holds the dialog's link while it runs.
TEST_F(SessionTest, EscEndsTheDialogAndEveryWorkerWithinHalfASecond) {
  const auto coldStartOnAQuietReceiver = [this] {
    StartSession();
    dialog_->Session().m_receiverType = gps::RECEIVER_MTK;  // known, so the sequence starts at once; the receiver stays off
    Click(res::IDC_BTN_COLD_START);
  };
  struct Case {
    const char* legend;
    std::function<void()> setUp;
  } cases[] = {
      {"idle", [] {}},
      {"a session with its two readers", [this] { StartSession(); }},
      {"a cold start in its first pause", [&] { coldStartOnAQuietReceiver(); }},
      {"a cold start waiting for a sentence",
       [&] {
         coldStartOnAQuietReceiver();
         ASSERT_TRUE(LogHas("Change BaudRate ---> 19200", 6000));
       }},
  };
  for (const Case& c : cases) {
    Open();
    c.setUp();
    const std::weak_ptr<app::MainDialogLink> link = dialog_->Link();
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog_.get(), &esc);
    EXPECT_FALSE(dialog_->isVisible()) << c.legend;
    dialog_.reset();
    EXPECT_TRUE(WaitUntil([&] { return link.expired(); }, 500)) << c.legend << ": a worker still runs";
    EXPECT_LT(ElapsedMs(start), 500) << c.legend;
  }
}

// Stop and Start wait with served waits, which let the event loop run: a
// second Stop from within them (a lost port's posted end of the session, a
// click that slipped through) must not run inside the first one.
TEST_F(SessionTest, StopIsNotStartedAgainFromWithinItsOwnWaits) {
  Open();
  StartSession();
  int clicks = 0;
  TestUiCalls().SetWaitHooks({[&] {
                                if (clicks++ == 0) Click(res::IDC_BTN_START);
                              },
                              nullptr, nullptr});
  Click(res::IDC_BTN_START);
  TestUiCalls().SetWaitHooks({});
  EXPECT_GE(clicks, 1) << "the hook ran";
  ExpectIdle();
}

TEST_F(SessionTest, ClosingTheDialogDuringASessionStopsIt) {
  Open();
  StartSession();
  const std::shared_ptr<session::DeviceSession> session = dialog_->Session().shared_from_this();
  dialog_.reset();
  EXPECT_FALSE(session->m_bRunning);
  EXPECT_TRUE(serial::OpenComPort(tracker_->DevicePath().c_str(), 115200)) << "port closed";
}

}  // namespace
