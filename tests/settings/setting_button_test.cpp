// The Setting button of a running session, as a user at the bench uses it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "sim/sample_settings.h"
#include "tests/session/session_fixture.h"
#include "tests/settings/config_window.h"
#include "tests/support/port_reading.h"

namespace {

// Counts the paints of a window while no modal dialog is shown.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && QApplication::activeModalWidget() == nullptr) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// Start a session, open Setting, see the identity, Load, change a field, Set,
// Load again and see the change; a comma or a too long message is refused
// with nothing sent. The main window keeps painting while the dialog opens,
// and its reader leaves the port to the dialog until it closes.
TEST_F(SessionTest, SettingLoadsChangesAndStoresTheTrackersSettings) {
  Open();
  ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
  StartSession();
  // A second into the opening the main window is asked to repaint.
  PaintCounter whileOpening;
  QTimer::singleShot(1000, dialog_.get(), [&] {
    dialog_->installEventFilter(&whileOpening);
    dialog_->update();
  });
  long openedAfter = 0, setTook = 0;
  const auto clicked = std::chrono::steady_clock::now();
  auto use = [&](QWidget* config) {
    openedAfter = ElapsedMs(clicked);
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_FIRMWARE), "FW:QZ381 V2.05 261001");
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_DEVICE_IMEI), "354043051234567");

    Press(config, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(config));
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_STATE), "OK");
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_GPRS_APN), "internet.example");
    EXPECT_EQ(ShownText(config, res::IDC_COMBO_REPORT_MODE), "SMS/GPRS period: mode 22");

    TypeInto(config, res::IDC_EDIT_GPRS_APN, "changed.example");
    const auto set = std::chrono::steady_clock::now();
    Press(config, res::IDC_BTN_SET);
    ASSERT_TRUE(CommandEnds(config));
    setTook = ElapsedMs(set);
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_STATE), "OK");
    TypeInto(config, res::IDC_EDIT_GPRS_APN, "not.stored");
    Press(config, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(config));
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_GPRS_APN), "changed.example");

    for (auto [editId, value, state] : {std::tuple{res::IDC_EDIT_GPRS_APN, QString("a,b"), "Invalid character in GPRS apn"},
                                        std::tuple{res::IDC_EDIT_GPRS_DNS2, QString(120, '9'), "Message 3 too long"}}) {
      const QString before = ShownText(config, editId);
      TypeInto(config, editId, value);
      tracker_->ClearReceived();
      Press(config, res::IDC_BTN_SET);
      EXPECT_EQ(ShownText(config, res::IDC_EDIT_STATE), state);
      QTest::qWait(300);
      EXPECT_EQ(tracker_->Received(), "") << state;
      TypeInto(config, editId, before);
    }
  };
  WhenModalOpens([&](QWidget* config) {
    use(config);  // its failed assertions return here, and the dialog still closes
    Press(config, res::IDC_BTN_EXIT);
    EXPECT_FALSE(config->isVisible());
    if (config->isVisible()) static_cast<QDialog*>(config)->done(0);
  });
  Click(res::IDC_BTN_SETTING);
  EXPECT_GE(openedAfter, 3500);
  EXPECT_GE(whileOpening.paints, 1) << "the main window painted while the dialog opened";
  EXPECT_GE(setTook, 7200);
  EXPECT_EQ(tracker_->StoredMessages()[2].text, "6000,changed.example,tracker,samplepw,8.8.8.8,8.8.4.4,\r");
  EXPECT_FALSE(Log().contains("at+cmgl")) << "the session's reader read nothing while the dialog was open";
  tracker_->SendKeyReport();
  EXPECT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 5000)) << "and reads again after it";
}

// A stop request from outside while a Set runs: the Set ends before its next
// message, leaving none deleted, and the dialog and the window close.
TEST_F(SessionTest, AStopRequestDuringASetClosesTheDialogWhenItsMessageIsDone) {
  Open();
  ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
  StartSession();
  bool closed = false;
  long tookMs = 0;
  WhenModalOpens([&](QWidget* config) {
    Press(config, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(config));
    Press(config, res::IDC_BTN_SET);
    QTest::qWait(1500);  // within message 1 or 2
    const auto asked = std::chrono::steady_clock::now();
    dialog_->EndOnStopRequest();
    closed = WaitUntil([&] { return !config->isVisible(); }, 10000);
    tookMs = ElapsedMs(asked);
    if (config->isVisible()) static_cast<QDialog*>(config)->done(0);
  });
  Click(res::IDC_BTN_SETTING);
  EXPECT_TRUE(closed);
  EXPECT_LT(tookMs, 4000) << "the message under way, then no more";
  EXPECT_FALSE(dialog_->isVisible()) << "the window ends with it";
  for (const auto& stored : tracker_->StoredMessages()) EXPECT_FALSE(stored.text.empty()) << "no place left deleted";
}

}  // namespace
