// The configuration dialog in its window, against the simulated tracker.
#include "settings/config_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <memory>

#include "res/dialog_templates.h"
#include "serial/com_port.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#include "tests/settings/config_dialog_fixture.h"
#include "tests/settings/config_window.h"
#include "tests/settings/quick_timing.h"
#include "tests/support/port_reading.h"

namespace {

TEST_F(ConfigDialogTest, DialogIsBuiltFromItsTemplate) {
  const res::DialogTemplate& t = res::ConfigDialogTemplate();
  ASSERT_TRUE(Run([&](QDialog* d) {
    SaveScreenshot(d, "config_dialog_empty");
    EXPECT_EQ(d->windowTitle(), "Configuration QZ381");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowMinimizeButtonHint);
    QMenuBar* bar = res::DialogMenuBar(d);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(d->minimumSize(), d->maximumSize()) << "not resizable";
    EXPECT_EQ(d->size(), QSize(894, 608 + bar->height()));
    int controls = 0;
    for (const res::ControlTemplate& c : t.controls) {
      if (c.id == res::IDC_STATIC) continue;
      ++controls;
      QWidget* w = res::FindControl(d, c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_EQ(w->parentWidget(), d) << c.id << " is a direct child";
      EXPECT_EQ(w->pos(), PixelRect(t, c.x, c.y, c.cx, c.cy).topLeft() + QPoint(0, bar->height())) << c.id;
      EXPECT_EQ(w->isVisible(), c.visible) << c.id;
    }
    EXPECT_EQ(controls, 46);
    EXPECT_EQ(t.controls.size(), 101u);
    const QStringList labels = [&] {
      QStringList texts;
      for (QLabel* label : d->findChildren<QLabel*>()) texts << label->text();
      return texts;
    }();
    EXPECT_TRUE(labels.contains("Fiemware Version :"));
    EXPECT_TRUE(labels.contains("Sleep retrun times :"));
    EXPECT_EQ(res::Control<QLineEdit>(d, res::IDC_EDIT_GPRS_PASSWORD)->echoMode(), QLineEdit::Password);
    for (int id : {res::IDC_EDIT_FIRMWARE, res::IDC_EDIT_DEVICE_IMEI, res::IDC_EDIT_PROCESS, res::IDC_EDIT_STATE}) {
      EXPECT_FALSE(IsEnabled(d, id)) << id;
    }

    // Menu 132: two blank pop-ups of a title's size, whose commands work.
    ASSERT_EQ(bar->actions().size(), 2);
    for (QAction* popup : bar->actions()) {
      EXPECT_EQ(popup->text(), "");
      EXPECT_GE(bar->actionGeometry(popup).width(), 20);
      EXPECT_GE(bar->actionGeometry(popup).height(), d->fontMetrics().height());
      for (QAction* item : popup->menu()->actions()) EXPECT_EQ(item->text(), "");
    }
    EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 4) << "two items, a separator, Exit";
    res::FindCommand(d, res::ID_CONFIG_SET)->trigger();
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), "Load first") << "menu Set";
    res::FindCommand(d, res::ID_CONFIG_ITEM1)->trigger();  // does nothing
    res::FindCommand(d, res::ID_CONFIG_LOAD)->trigger();
    EXPECT_FALSE(IsEnabled(d, res::IDC_BTN_LOAD)) << "menu Load";
    ASSERT_TRUE(CommandEnds(d));
    res::FindCommand(d, res::ID_APP_EXIT)->trigger();
    EXPECT_FALSE(d->isVisible()) << "menu Exit";
  }));
}

TEST_F(ConfigDialogTest, FieldsAndListsTakeWhatAUserGives) {
  Tracker();
  ASSERT_TRUE(Run([&](QDialog* d) {
    // No list has a selection; the sorted lists are sorted whatever the order their rows came in.
    for (int id : {res::IDC_COMBO_REPORT_MODE, res::IDC_COMBO_REPORT_METHOD, res::IDC_COMBO_SOS_REPORT_METHOD, res::IDC_COMBO_TIME_ZONE,
                   res::IDC_COMBO_REPORT_FORMAT, res::IDC_COMBO_ECHO}) {
      EXPECT_EQ(res::Control<QComboBox>(d, id)->currentIndex(), -1) << id;
    }
    auto* formats = res::Control<QComboBox>(d, res::IDC_COMBO_REPORT_FORMAT);
    EXPECT_EQ(formats->itemText(0), "0-TEXT Format");
    EXPECT_EQ(formats->itemText(1), "1-NMEA Format");
    EXPECT_EQ(res::Control<QComboBox>(d, res::IDC_COMBO_ECHO)->itemText(0), "0-Enable");
    EXPECT_EQ(res::Control<QComboBox>(d, res::IDC_COMBO_TIME_ZONE)->itemText(10), "-3.30");
    EXPECT_EQ(res::Control<QComboBox>(d, res::IDC_COMBO_REPORT_MODE)->itemText(8), "GPRS Period Report: mode 9");

    // Digits only refuses typed letters, yet a loaded value with a '+' stays editable.
    TypeInto(d, res::IDC_EDIT_SOS_NUMBER1, "12a3");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_SOS_NUMBER1), "123");
    TypeInto(d, res::IDC_EDIT_GPRS_APN, "net,1");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_GPRS_APN), "net,1") << "free text";
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    auto* sos = res::Control<QLineEdit>(d, res::IDC_EDIT_SOS_NUMBER1);
    EXPECT_EQ(sos->text(), "+15550100001");
    sos->setFocus();
    sos->end(false);
    QTest::keyClick(sos, Qt::Key_Backspace);
    QTest::keyClicks(sos, "9");
    EXPECT_EQ(sos->text(), "+15550100009");

    // The two report-method lists follow each other and write the field.
    PickRow(d, res::IDC_COMBO_REPORT_METHOD, 1);
    EXPECT_EQ(res::Control<QComboBox>(d, res::IDC_COMBO_SOS_REPORT_METHOD)->currentText(), "SMS");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_REPORT_METHOD), "1");
    PickRow(d, res::IDC_COMBO_SOS_REPORT_METHOD, 2);
    EXPECT_EQ(res::Control<QComboBox>(d, res::IDC_COMBO_REPORT_METHOD)->currentText(), "GPRS");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_REPORT_METHOD), "2");

    // Text typed into a list changes no field and goes once the list loses the focus.
    auto* zones = res::Control<QComboBox>(d, res::IDC_COMBO_TIME_ZONE);
    zones->setFocus();
    zones->lineEdit()->selectAll();
    QTest::keyClicks(zones->lineEdit(), "+7");
    EXPECT_EQ(zones->currentText(), "+7");
    res::Control<QLineEdit>(d, res::IDC_EDIT_USER_NAME)->setFocus();
    EXPECT_EQ(zones->currentText(), "+8");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_TIME_ZONE), "+8.00");
    PickRow(d, res::IDC_COMBO_TIME_ZONE, 10);
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_TIME_ZONE), "-3.30");

    // After the Load every field is enabled, whatever mode 22 would disable; picking a mode applies its rules.
    EXPECT_TRUE(IsEnabled(d, res::IDC_EDIT_PARK_TIME));
    EXPECT_TRUE(IsEnabled(d, res::IDC_COMBO_SOS_REPORT_METHOD));
    PickRow(d, res::IDC_COMBO_REPORT_MODE, 5);
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_REPORT_MODE), "16");
    EXPECT_TRUE(IsEnabled(d, res::IDC_EDIT_PARK_TIME));
    EXPECT_TRUE(IsEnabled(d, res::IDC_COMBO_REPORT_METHOD));
    EXPECT_FALSE(IsEnabled(d, res::IDC_COMBO_SOS_REPORT_METHOD));
    PickRow(d, res::IDC_COMBO_REPORT_MODE, 2);
    for (int id : {res::IDC_EDIT_REPORT_INTERVAL, res::IDC_EDIT_REPORT_TIMES, res::IDC_EDIT_SMS_RETURN_NUMBER, res::IDC_EDIT_PARK_TIME,
                   res::IDC_EDIT_PARK_INTERVAL, res::IDC_EDIT_PARK_RETURN_NUMBER, res::IDC_EDIT_SENSITIVITY}) {
      EXPECT_FALSE(IsEnabled(d, id)) << "stop mode: " << id;
    }
  }));
}

TEST_F(ConfigDialogTest, RefusedSetSendsNothing) {
  Tracker();
  struct Case {
    const char* legend;
    std::function<void(QDialog*)> change;
    const char* state;
  } cases[] = {
      {"never loaded", [](QDialog*) {}, "Load first"},
      {"a comma in a free-text field", [](QDialog* d) { TypeInto(d, res::IDC_EDIT_GPRS_APN, "inter,net"); },
       "Invalid character in GPRS apn"},
      {"a character outside ASCII", [](QDialog* d) { TypeInto(d, res::IDC_EDIT_USER_NAME, QString::fromUtf8("Trück")); },
       "Invalid character in User name"},
      {"a name beyond Latin-1", [](QDialog* d) { TypeInto(d, res::IDC_EDIT_USER_NAME, QString::fromUtf8("追蹤器")); },
       "Invalid character in User name"},
      {"message 3 too long", [](QDialog* d) { TypeInto(d, res::IDC_EDIT_GPRS_DNS2, QString(120, 'd')); },
       "Message 3 too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    ASSERT_TRUE(Run([&](QDialog* d) {
      if (std::string(c.state) != "Load first") {
        Press(d, res::IDC_BTN_LOAD);
        ASSERT_TRUE(CommandEnds(d));
      }
      c.change(d);
      tracker_->ClearReceived();
      Press(d, res::IDC_BTN_SET);
      EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), c.state);
      EXPECT_TRUE(IsEnabled(d, res::IDC_BTN_SET)) << "nothing was disabled";
      EXPECT_TRUE(IsEnabled(d, res::IDC_EDIT_GPRS_APN));
      QTest::qWait(300);
      EXPECT_EQ(Sent(), "") << "nothing was sent";
    }));
  }
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(tracker_->StoredMessages()[k - 1].text, sim::SampleSettingsMessages()[k - 1].text);
}

TEST_F(ConfigDialogTest, SetAndLoadRunOnceAndHoldTheDialogOpen) {
  Tracker();
  ASSERT_TRUE(Run([&](QDialog* d) {
    Press(d, res::IDC_BTN_LOAD);
    EXPECT_FALSE(IsEnabled(d, res::IDC_BTN_SET));
    d->close();  // the close box
    EXPECT_TRUE(d->isVisible()) << "during a Load";
    ASSERT_TRUE(CommandEnds(d));
    SaveScreenshot(d, "config_dialog_loaded");

    tracker_->ClearReceived();
    Press(d, res::IDC_BTN_SET);
    res::FindCommand(d, res::ID_CONFIG_SET)->trigger();
    Press(d, res::IDC_BTN_SET);
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(d, &press);
      EXPECT_TRUE(d->isVisible()) << "during a Set: key " << key;
    }
    d->close();
    res::FindCommand(d, res::ID_APP_EXIT)->trigger();
    EXPECT_TRUE(d->isVisible()) << "during a Set";
    for (int id : {res::IDC_BTN_SET, res::IDC_BTN_LOAD, res::IDC_BTN_EXIT, res::IDC_COMBO_ECHO, res::IDC_EDIT_USER_NAME, res::IDC_EDIT_SOS_NUMBER1,
                   res::IDC_EDIT_GPRS_PORT, res::IDC_EDIT_SERVER_ADDRESS}) {
      EXPECT_FALSE(IsEnabled(d, id)) << id;
    }
    EXPECT_FALSE(res::DialogMenuBar(d)->actions()[1]->isEnabled());
    ASSERT_TRUE(CommandEnds(d));
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), "OK");
    const std::string sent = Sent();
    EXPECT_EQ(sent.find("at+cmgd=1\r"), sent.rfind("at+cmgd=1\r")) << "one Set";
    EXPECT_TRUE(res::DialogMenuBar(d)->actions()[1]->isEnabled());
    for (int id : {res::IDC_EDIT_PARK_TIME, res::IDC_EDIT_REPORT_INTERVAL, res::IDC_COMBO_SOS_REPORT_METHOD, res::IDC_BTN_EXIT}) {
      EXPECT_TRUE(IsEnabled(d, id)) << id;
    }
  }));
}

// A loaded value longer than its edit shows from its start: the APN reads
// "internet.example", not its end.
TEST_F(ConfigDialogTest, LoadedValuesShowFromTheirStart) {
  Tracker();
  ASSERT_TRUE(Run([&](QDialog* d) {
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    auto* apn = res::Control<QLineEdit>(d, res::IDC_EDIT_GPRS_APN);
    EXPECT_EQ(apn->text(), "internet.example");
    EXPECT_GT(apn->fontMetrics().horizontalAdvance(apn->text()), apn->width()) << "longer than its edit";
    for (const settings::SettingsField& field : settings::AllSettingsFields()) {
      EXPECT_EQ(res::Control<QLineEdit>(d, field.controlId)->cursorPosition(), 0) << field.name;
    }
    EXPECT_LT(apn->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8) << "the text is not scrolled";
    SaveScreenshot(d, "config_dialog_loaded_from_start");
  }));
}

// A cable pulled during a Set or a Load ends it at once with "Port lost", and
// the dialog can be closed.
TEST_F(ConfigDialogTest, ALostPortEndsSetAndLoadAndTheDialogCloses) {
  for (int command : {res::IDC_BTN_SET, res::IDC_BTN_LOAD}) {
    SCOPED_TRACE(command == res::IDC_BTN_SET ? "Set" : "Load");
    sim::TrackerOptions options;
    Tracker(options);
    settings::SettingsTiming timing = QuickTiming();
    timing.answerWait = 5000;
    ASSERT_TRUE(Run(
        [&](QDialog* d) {
          Press(d, res::IDC_BTN_LOAD);
          ASSERT_TRUE(CommandEnds(d));
          tracker_->ClearReceived();
          tracker_->SetStoreFault(sim::StoreFault::Silent);  // every wait would run its whole 5 s
          Press(d, command);
          ASSERT_TRUE(WaitUntil([&] { return !tracker_->Received().empty(); }, 5000));
          const auto pulled = std::chrono::steady_clock::now();
          tracker_->Unplug();
          ASSERT_TRUE(CommandEnds(d, 20000));
          EXPECT_LT(ElapsedMs(pulled), 2500) << "not a wait's end";
          EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), "Port lost");
          SaveScreenshot(d, "config_dialog_port_lost");
        },
        timing));
  }
}

// Enter, Esc and the close box end the dialog through the close sequence:
// its listener stops, and what the tracker sends then stays for the session.
TEST_F(ConfigDialogTest, KeysAndCloseBoxEndTheDialogAndItsListener) {
  struct Case {
    const char* legend;
    std::function<void(QDialog*)> close;
    int result;
  } cases[] = {
      {"Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, res::IDOK},
      {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, res::IDCANCEL},
      {"the close box", [](QDialog* d) { d->close(); }, res::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    Tracker();
    settings::CConfigDlg dialog(TestUiCalls(), QuickTiming());
    WhenModalOpens([&](QWidget* modal) {
      res::Control<QLineEdit>(modal, res::IDC_EDIT_USER_NAME)->setFocus();
      c.close(static_cast<QDialog*>(modal));
      if (modal->isVisible()) static_cast<QDialog*>(modal)->done(-1);
    });
    EXPECT_EQ(dialog.RunModal(port_), c.result);
    tracker_->SendFromTracker("after the dialog\r\n");
    EXPECT_NE(ReadUntil(*port_, "after the dialog", 1000).find("after the dialog"), std::string::npos)
        << "nobody else read it";
  }
}

TEST_F(ConfigDialogTest, SetReportsWhatTheModuleKept) {
  struct Case {
    const char* legend;
    sim::StoreFault fault;
    const char* state;
    std::string place1;  // what place 1 holds after the Set ("" empty)
    bool laterKept;      // places 2 to 4 still hold the samples
  } cases[] = {
      {"a working store", sim::StoreFault::None, "OK", "1,5,60,120,1,120,600,10,Renamed,+8.00,22,60,0,0,20,3,1,\r", false},
      {"a module that alters the texts: eleven tries at message 1, then the Set ends", sim::StoreFault::AltersText,
       "Write fail", "", true},
      {"a store that refuses writes", sim::StoreFault::Full, "ERROR", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    Tracker();
    ASSERT_TRUE(Run([&](QDialog* d) {
      Press(d, res::IDC_BTN_LOAD);
      ASSERT_TRUE(CommandEnds(d));
      TypeInto(d, res::IDC_EDIT_USER_NAME, "Renamed");
      tracker_->SetStoreFault(c.fault);
      Press(d, res::IDC_BTN_SET);
      ASSERT_TRUE(CommandEnds(d, 120000));
      EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), c.state);
    }));
    std::map<int, std::string> stored;
    for (const sim::StoredMessage& m : tracker_->StoredMessages()) stored[m.index] = m.text;
    EXPECT_EQ(stored[1], c.place1);
    if (c.laterKept) {
      for (int k = 2; k <= 4; ++k) EXPECT_EQ(stored[k], sim::SampleSettingsMessages()[k - 1].text) << k;
    }
  }
}

// The opening waits for each answer; a silent tracker shows the dialog after
// all its waits, with no identity, also when a tracker before it had one.
TEST_F(ConfigDialogTest, OpeningShowsTheIdentityOfThisTrackerOnly) {
  Tracker();
  ASSERT_TRUE(Run([](QDialog* d) {
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_FIRMWARE), "FW:QZ381 V2.05 261001");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_DEVICE_IMEI), "354043051234567");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), "OK");
  }));
  struct Case {
    const char* legend;
    sim::StoreFault fault;
    long atLeastMs, atMostMs;
    const char* firmware;
    const char* state;
  } cases[] = {
      {"a prompt tracker: the firmware query has no marked answer", sim::StoreFault::None, 3500, 6000,
       "FW:QZ381 V2.05 261001", "OK"},
      {"a silent tracker", sim::StoreFault::Silent, 10500, 13500, "", "Time Out !! Restart Setting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.store.fault = c.fault;
    Tracker(options);
    const auto start = std::chrono::steady_clock::now();
    long shownAfter = 0;
    ASSERT_TRUE(Run(
        [&](QDialog* d) {
          shownAfter = ElapsedMs(start);
          EXPECT_EQ(ShownText(d, res::IDC_EDIT_FIRMWARE), c.firmware);
          EXPECT_EQ(ShownText(d, res::IDC_EDIT_DEVICE_IMEI), c.firmware[0] ? "354043051234567" : "");
          EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), c.state);
        },
        settings::SettingsTiming{}));
    EXPECT_GE(shownAfter, c.atLeastMs);
    EXPECT_LE(shownAfter, c.atMostMs);
  }
}

}  // namespace
