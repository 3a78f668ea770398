#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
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

// The controls a session switches, and which way.
const int kSessionControls[] = {IDC_BTN_GSM_MODULE_VER, IDC_BTN_GSM_LED_ON, IDC_BTN_FIRMWARE_VER,
                                IDC_BTN_STATUS_LED_ON,  IDC_BTN_STATUS_LED_OFF, IDC_BTN_GSM_ON,
                                IDC_BTN_GSM_OFF,        IDC_BTN_GPS_ON,     IDC_BTN_GPS_OFF,
                                IDC_BTN_COLD_START,     IDC_BTN_SETTING,    IDC_BTN_VIB_ON,
                                IDC_BTN_VIB_OFF};

void ExpectIdle(const CMainDlg& dialog) {
  EXPECT_EQ(dialog.m_btnStart->text(), "Start");
  EXPECT_TRUE(dialog.m_btnStart->isEnabled());
  for (int id : kSessionControls) EXPECT_FALSE(FindControl(&dialog, id)->isEnabled()) << id;
  EXPECT_TRUE(dialog.m_btnScan->isEnabled());
  EXPECT_TRUE(dialog.m_btnUpdate->isEnabled());
  EXPECT_FALSE(dialog.m_hComPort);
}

TEST_F(SessionTest, StartFindsTheTrackerAndStopEndsTheSession) {
  sim::TrackerOptions options;
  options.gps.kind = sim::GpsKind::Sirf;  // its banners fill boxes 1011 and 1012
  Open(options);
  ExpectIdle(*dialog_);

  StartSession();
  EXPECT_EQ(Text(IDC_EDIT_IMEI), "354043051234567");
  EXPECT_EQ(dialog_->m_btnStart->text(), "Stop");
  for (int id : kSessionControls) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(IDC_BTN_SCAN));
  EXPECT_FALSE(Enabled(IDC_BTN_UPDATE));
  EXPECT_FALSE(Enabled(IDC_BTN_BUTTON1)) << "never enabled";
  EXPECT_FALSE(Enabled(IDC_EDIT_SERIAL_NO)) << "never enabled";
  EXPECT_TRUE(Log().startsWith("Device found!!\n")) << Log().toStdString();
  EXPECT_EQ(ColouredLog()[0], "Device found!!|#000000");
  EXPECT_EQ(ToolWrites().rfind("ati\r", 0), 0u);
  EXPECT_NE(ToolWrites().find("at+gsn\r"), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return scanner_->ToolLineSpeed() == 9600; }, 2000)) << "COM1 opened for the scanner";
  EXPECT_EQ(Text(IDC_EDIT_KEY_COUNT), "0");
  EXPECT_EQ(Text(IDC_EDIT_VIB_COUNT), "0");

  Click(IDC_BTN_GPS_ON);
  ASSERT_TRUE(WaitUntil([&] { return !Text(IDC_EDIT_GPS_VERSION).isEmpty(); }, 5000));
  EXPECT_TRUE(Text(IDC_EDIT_GPS_VERSION).startsWith("GSW3")) << Text(IDC_EDIT_GPS_VERSION).toStdString();
  EXPECT_FALSE(Text(IDC_EDIT_GPS_VERSION2).isEmpty());
  tracker_->SendKeyReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_KEY_COUNT) == "1"; }, 3000));

  Click(IDC_BTN_START);  // Stop
  ExpectIdle(*dialog_);
  EXPECT_EQ(Text(IDC_EDIT_GPS_VERSION), "");
  EXPECT_EQ(Text(IDC_EDIT_GPS_VERSION2), "");
  EXPECT_EQ(Text(IDC_EDIT_IMEI), "354043051234567") << "kept";
  EXPECT_EQ(Text(IDC_EDIT_KEY_COUNT), "1") << "kept";
  EXPECT_TRUE(OpenComPort(tracker_->DevicePath().c_str(), 115200)) << "the tracker's port was released";
  EXPECT_TRUE(OpenComPort(scanner_->DevicePath().c_str(), 9600)) << "the scanner's port was released";
}

TEST_F(SessionTest, StartThatFindsNoTrackerStaysIdle) {
  struct Case {
    const char* legend;
    sim::AnswerMode mode;
    bool selectTracker;
    const char* logged;
  } cases[] = {
      {"nothing selected", sim::AnswerMode::Prompt, false, "Open COM port fail!!|#ff0000"},
      {"silent tracker", sim::AnswerMode::Silent, true, "Device does not found!!|#ff0000"},
  };
  for (const Case& c : cases) {
    sim::TrackerOptions options;
    options.answerMode = c.mode;
    Open(options);
    if (!c.selectTracker) dialog_->m_comboPort->setCurrentIndex(-1);
    Click(IDC_BTN_START);
    ASSERT_FALSE(ColouredLog().empty()) << c.legend;
    EXPECT_EQ(ColouredLog().back(), c.logged) << c.legend;
    ExpectIdle(*dialog_);
    EXPECT_TRUE(OpenComPort(tracker_->DevicePath().c_str(), 115200)) << c.legend << ": port not held";
  }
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
  EXPECT_TRUE(WaitUntil([&] { return dialog_->m_imeiState == 1; }, 2000)) << "set right after the log line";
  EXPECT_EQ(Text(IDC_EDIT_SERIAL_NO), "354043051234567") << "the trimmed label";

  scanner_->Scan("354043051234560");
  ASSERT_TRUE(LogHas("ERROR !!!"));
  EXPECT_EQ(ColouredLog().back(), "ERROR !!!|#ff0000");
  EXPECT_TRUE(WaitUntil([&] { return dialog_->m_imeiState == 2; }, 2000));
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
    Control<QLineEdit>(dialog_.get(), IDC_EDIT_IMEI)->setText(c.imei);
    Control<RichEditControl>(dialog_.get(), IDC_RICH_LOG)->clear();
    dialog_->CheckImei(c.label);
    EXPECT_EQ(ColouredLog(), std::vector<std::string>{"ERROR !!!|#ff0000"}) << c.legend;
    EXPECT_EQ(dialog_->State()->imeiState, 2) << c.legend;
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
    dialog_->m_richLog->clear();
    dialog_->CheckImei(c.received);
    EXPECT_EQ(Log(), "ERROR !!!\n") << c.legend;
    EXPECT_EQ(dialog_->m_imeiState, 2) << c.legend;
    EXPECT_EQ(Text(IDC_EDIT_SERIAL_NO), c.shown) << c.legend;
  }
}

TEST_F(SessionTest, TrackerOnCom1OpensNoScanner) {
  Open();
  platform::SetPortAlias("COM1", tracker_->DevicePath());
  dialog_->m_comboPort->setCurrentIndex(dialog_->m_comboPort->findText("COM1:"));
  StartSession();
  EXPECT_FALSE(dialog_->m_hScannerPort);
  EXPECT_FALSE(Log().contains("COM1"));
  EXPECT_EQ(scanner_->ToolLineSpeed(), 9600u) << "the scanner's own default, never set by the tool";
}

TEST_F(SessionTest, MissingCom1LeavesTheSessionRunningWithoutScanner) {
  Open({}, /*withScanner=*/false);
  StartSession();
  EXPECT_TRUE(Log().startsWith("Device found!!\nOpen COM1 port fail!!\n")) << Log().toStdString();
  EXPECT_EQ(ColouredLog()[1], "Open COM1 port fail!!|#ff0000");
  EXPECT_EQ(dialog_->m_btnStart->text(), "Stop");
}

TEST_F(SessionTest, NextStartClearsWhatStopKept) {
  Open();
  StartSession();
  tracker_->SendVibrationReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_VIB_COUNT) == "1"; }, 3000));
  scanner_->Scan("354043051234567");
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  ASSERT_TRUE(WaitUntil([&] { return dialog_->m_imeiState == 1; }, 2000));
  Click(IDC_BTN_START);  // Stop
  EXPECT_EQ(Text(IDC_EDIT_SERIAL_NO), "354043051234567");
  EXPECT_EQ(dialog_->m_imeiState, 1);

  Click(IDC_BTN_START);
  EXPECT_EQ(Text(IDC_EDIT_SERIAL_NO), "");
  EXPECT_EQ(dialog_->m_imeiState, 0);
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_VIB_COUNT) == "0"; }, 3000)) << "the new reader shows 0";
  EXPECT_EQ(Text(IDC_EDIT_KEY_COUNT), "0");
  ASSERT_TRUE(WaitUntil([&] { return !Text(IDC_EDIT_IMEI).isEmpty(); }, 5000)) << "emptied, then read again";
}

TEST_F(SessionTest, FloodWithoutLineEndsIsDroppedAndTheSessionRecovers) {
  Open({}, false);
  StartSession();
  tracker_->SendFromTracker(std::string(10000, 'x'));
  ASSERT_TRUE(LogHas("data size is out of buffer"));
  tracker_->SendFromTracker("\r\nKey INT\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_KEY_COUNT) == "1"; }, 5000)) << "reading went on";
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
    Control<RichEditControl>(dialog_.get(), IDC_RICH_LOG)->clear();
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
  ASSERT_TRUE(WaitUntil([&] { return Text(IDC_EDIT_VIB_COUNT) == "1"; }, 3000)) << "the reader holds the tail";
  dialog_->State()->readerPaused = true;  // as the configuration dialog does while it is open
  platform::Sleep(1500);
  dialog_->State()->readerPaused = false;
  tracker_->SendFromTracker("after the pause\r\n");
  ASSERT_TRUE(LogHas("after the pause")) << Log().toStdString();
  EXPECT_EQ(ColouredLog().back(), "after the pause|#007d00");
  EXPECT_EQ(Text(IDC_EDIT_VIB_COUNT), "1") << "the old tail is not searched again";
}

// Esc ends the modal run; the program ends once the dialog is destroyed, which
// waits for the session's workers. Each holds the dialog's link while it runs.
TEST_F(SessionTest, EscEndsTheDialogAndEveryWorkerWithinHalfASecond) {
  const auto coldStartOnAQuietReceiver = [this] {
    StartSession();
    dialog_->State()->receiverType = RECEIVER_MTK;  // known, so the sequence starts at once; the receiver stays off
    Click(IDC_BTN_COLD_START);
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
    const std::weak_ptr<MainDialogLink> link = dialog_->Link();
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog_.get(), &esc);
    EXPECT_FALSE(dialog_->isVisible()) << c.legend;
    dialog_.reset();
    EXPECT_TRUE(WaitUntil([&] { return link.expired(); }, 500)) << c.legend << ": a worker still runs";
    EXPECT_LT(ElapsedMs(start), 500) << c.legend;
  }
}

TEST_F(SessionTest, ClosingTheDialogDuringASessionStopsIt) {
  Open();
  StartSession();
  auto readerThread = dialog_->m_hReaderThread;
  auto state = dialog_->State();
  dialog_.reset();
  EXPECT_FALSE(state->running);
  EXPECT_TRUE(readerThread->HasEnded());
  EXPECT_TRUE(OpenComPort(tracker_->DevicePath().c_str(), 115200)) << "port closed";
}

}  // namespace
