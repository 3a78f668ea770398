#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "app/about_dlg.h"
#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/support/qt_test_env.h"

namespace {

struct ControlCase {
  int id;
  const char* className;
  const char* text;  // button caption, empty for others
  bool visible, enabled;
  QRect pixels;
};

TEST(MainDialog, ControlsFollowTheTemplate) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "QZ_381ConfigTools");
  EXPECT_EQ(dialog.size(), QSize(662, 102)) << "331 x 51 units at 2 pixels";
  const ControlCase cases[] = {
      {res::IDC_COMBO_PORT, "QComboBox", "", true, true, QRect(76, 12, 140, 24)},
      {res::IDC_BTN_SCAN, "QPushButton", "Scan COM Port", true, true, QRect(218, 12, 104, 24)},
      {res::IDC_BTN_START, "QPushButton", "Start", true, true, QRect(324, 12, 104, 24)},
      {res::IDC_BTN_SETTING, "QPushButton", "Setting", true, false, QRect(430, 12, 104, 24)},
      {res::IDC_BTN_UPDATE, "QPushButton", "Update", true, true, QRect(536, 12, 104, 24)},
      {res::IDC_RICH_STATUS, "res::RichEditControl", "", true, true, QRect(100, 50, 354, 26)},
      {res::IDC_RICH_LOG, "res::RichEditControl", "", false, true, QRect(12, 78, 392, 12)},
      {res::IDC_EDIT_IMEI, "QLineEdit", "", false, false, QRect(532, 50, 126, 24)},
      {res::IDC_BTN_GPS_ON, "QPushButton", "GPS  開啟", false, false, QRect(12, 66, 90, 24)},
      {res::IDC_BTN_GSM_MODULE_VER, "QPushButton", "GSM Module  版本", false, false, QRect(116, 66, 130, 24)},
      {res::IDC_BTN_VIB_OFF, "QPushButton", "Vibration 關閉", false, false, QRect(162, 66, 130, 24)},
      {res::IDC_BTN_COLD_START, "QPushButton", "GPS  ColdStart", false, false, QRect(92, 66, 102, 24)},
      {res::IDC_EDIT_SERIAL_NO, "QPlainTextEdit", "", false, false, QRect(240, 66, 230, 24)},
      {res::IDC_BTN_BUTTON1, "QPushButton", "Button1", false, false, QRect(560, 72, 94, 18)},
      {res::IDC_EDIT_KEY_COUNT, "QLineEdit", "", false, false, QRect(288, 66, 50, 24)},
  };
  for (const ControlCase& c : cases) {
    QWidget* w = res::FindControl(&dialog, c.id);
    ASSERT_NE(w, nullptr) << c.id;
    EXPECT_STREQ(w->metaObject()->className(), c.className) << c.id;
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(c.text)) << c.id;
    }
    EXPECT_EQ(w->isVisible(), c.visible) << c.id;
    EXPECT_EQ(w->isEnabled(), c.enabled) << c.id;
    EXPECT_EQ(w->geometry(), c.pixels) << c.id;
  }
  // The visible labels, and the group boxes that stay hidden.
  QStringList visibleLabels, hiddenGroups;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible()) visibleLabels << label->text();
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
    if (!group->isVisible() && !group->isEnabled()) hiddenGroups << group->title();
  visibleLabels.sort();
  hiddenGroups.sort();
  EXPECT_EQ(visibleLabels, (QStringList{"COM Port:", QString::fromUtf8("IMEI 序號 :"), "Updata state :"}));
  EXPECT_EQ(hiddenGroups, (QStringList{QString::fromUtf8("LED ( 燈號測試 )"), QString::fromUtf8("檢查版本")}));
}

TEST(MainDialog, TabOrderIsTemplateOrder) {
  app::CMainDlg dialog(TestUiCalls(), {});
  // The focusable controls in template order.
  const int order[] = {res::IDC_RICH_LOG,  res::IDC_COMBO_PORT, res::IDC_BTN_SCAN,     res::IDC_BTN_START, res::IDC_BTN_GPS_ON,
                       res::IDC_BTN_GSM_ON, res::IDC_BTN_STATUS_LED_ON};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget* w = res::FindControl(&dialog, order[i]);
    QWidget* next = w->nextInFocusChain();
    // Skip what Tab passes over: labels, group boxes, a combo box's own edit field.
    while (next != nullptr && (next->parentWidget() != &dialog || !(next->focusPolicy() & Qt::TabFocus)))
      next = next->nextInFocusChain();
    EXPECT_EQ(next, res::FindControl(&dialog, order[i + 1])) << "after " << order[i] << " comes " << (next ? next->objectName().toStdString() + " " + next->metaObject()->className() : "");
  }
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
  return items;
}

TEST(MainDialog, CablesFoundGoAboveCom1NewestFirstAndSelected) {
  const std::vector<platform::UsbSerialDevice> devices = {
      {"067b", "2303", "", "ttyUSB0", "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"},
      {"0403", "6001", "A1", "ttyUSB1", ""},
      {"067b", "23a3", "BWDUb10H", "ttyUSB3", "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_BWDUb10H-if00-port0"},
  };
  app::CMainDlg dialog(TestUiCalls(), app::ExtraPorts{{"/dev/pts/5"}}, [&] { return devices; });
  auto* list = res::Control<QComboBox>(&dialog, res::IDC_COMBO_PORT);
  EXPECT_EQ(Items(*list), (QStringList{"/dev/pts/5", "ttyUSB3:", "ttyUSB0:", "COM1:"})) << "a --port entry goes above the cables";
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString().toStdString(), devices[2].byIdName);
  EXPECT_EQ(list->itemData(2, Qt::ToolTipRole).toString().toStdString(), devices[0].byIdName);
}

TEST(MainDialog, PortListWithoutCablesHoldsOnlyCom1AndSelectsNothing) {
  app::CMainDlg dialog(TestUiCalls(), {}, [] { return std::vector<platform::UsbSerialDevice>{}; });
  auto* list = res::Control<QComboBox>(&dialog, res::IDC_COMBO_PORT);
  EXPECT_EQ(Items(*list), QStringList{"COM1:"});
  EXPECT_EQ(list->currentIndex(), -1);
}

TEST(MainDialog, ExtraPortsGoOnTopAndTheLastIsSelected) {
  app::CMainDlg dialog(TestUiCalls(), app::ExtraPorts{{"/dev/pts/7", "/dev/pts/9"}});
  auto* list = res::Control<QComboBox>(&dialog, res::IDC_COMBO_PORT);
  EXPECT_EQ(Items(*list), (QStringList{"/dev/pts/9", "/dev/pts/7", "COM1:"}));
  EXPECT_EQ(list->currentIndex(), 0);
}

TEST(MainDialog, AboutBoxOpensModallyFromTheContextMenuAgainAndAgain) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.show();
  for (int round = 0; round < 2; ++round) {
    QString caption, text, button;
    bool modal = false;
    WhenModalOpens([&](QWidget* about) {
      caption = about->windowTitle();
      modal = about->isModal();
      for (QLabel* label : about->findChildren<QLabel*>())
        if (!label->text().isEmpty()) text = label->text();
      auto* ok = res::Control<QPushButton>(about, res::IDOK);
      button = ok->text();
      ok->click();
    });
    WhenModalOpens([&](QWidget* menu) {
      auto* m = qobject_cast<QMenu*>(menu);
      ASSERT_NE(m, nullptr);
      QAction* about = m->actions().last();
      EXPECT_EQ(about->text(), QString::fromUtf8("關於 QZ380Test(&A)..."));
      m->close();
      about->trigger();
    }, true);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), dialog.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&dialog, &event);
    EXPECT_EQ(caption, QString::fromUtf8("關於 QZ380Test")) << "round " << round;
    EXPECT_TRUE(modal);
    EXPECT_EQ(text, "QZ380Test Version 2.0");
    EXPECT_EQ(button, QString::fromUtf8("確定"));
  }
}

TEST(MainDialog, EscapeEndsTheDialog) {
  app::CMainDlg dialog(TestUiCalls(), {});
  QTimer::singleShot(0, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &esc);
  });
  QTimer::singleShot(5000, &dialog, [&] { dialog.accept(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Enter, the dialog's OK command: where the focus is decides what it does.
TEST(MainDialog, EnterEndsTheDialogUnlessAButtonOrBoxHasTheFocus) {
  struct Case {
    const char* legend;
    int focused;
    bool ends;
  } cases[] = {
      {"the port list", res::IDC_COMBO_PORT, true},
      {"the Start button clicks it", res::IDC_BTN_START, false},
      {"the status box keeps it", res::IDC_RICH_STATUS, false},
  };
  for (const Case& c : cases) {
    app::CMainDlg dialog(TestUiCalls(), app::ExtraPorts{{"/nonexistent/tracker"}});
    QTimer::singleShot(0, [&] {
      res::FindControl(&dialog, c.focused)->setFocus();
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(dialog.focusWidget(), &enter);  // the combo box's line edit, for one
      QTimer::singleShot(300, &dialog, [&] { dialog.done(2); });
    });
    const int result = dialog.exec();
    EXPECT_EQ(result == QDialog::Accepted, c.ends) << c.legend;
    if (c.focused == res::IDC_BTN_START) {
      EXPECT_TRUE(res::Control<res::RichEditControl>(&dialog, res::IDC_RICH_LOG)->toPlainText().contains("Open COM port fail!!")) << c.legend;
    }
  }
}

TEST(MainDialog, Screenshot) {
  app::CMainDlg dialog(TestUiCalls(), app::ExtraPorts{{"/dev/pts/3"}});
  dialog.show();
  const char updating[] = "Updating ...\r", failed[] = "Update Failed, Please Check COM Port or Device\r";
  dialog.AppendStatus(updating, sizeof updating - 1, platform::Rgb(0, 0, 255));
  dialog.AppendStatus(failed, sizeof failed - 1, platform::Rgb(255, 0, 0));
  ASSERT_TRUE(SaveScreenshot(&dialog, "main_dialog"));
  app::CAboutDlg about;
  about.show();
  ASSERT_TRUE(SaveScreenshot(&about, "about_dialog"));
}

}  // namespace
