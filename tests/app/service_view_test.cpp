// The main dialog's two views: the service view shows every control without
// covering another, the compact view is the template's, and the choice made
// in the window's menu is remembered.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "res/service_view.h"
#include "tests/support/qt_test_env.h"

namespace {

QRect PanelArea() {
  const app::PanelRect panel = app::ServicePanelRect();
  return QRect(QPoint(panel.left, panel.top), QPoint(panel.right - 1, panel.bottom - 1));
}

std::string Name(const QWidget* w) {
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return "group " + group->title().toStdString();
  if (auto* label = qobject_cast<const QLabel*>(w)) return "label " + label->text().toStdString();
  if (auto* button = qobject_cast<const QPushButton*>(w)) return "button " + button->text().toStdString();
  return w->objectName().toStdString();
}

void ExpectTheTemplatesLayout(const app::CMainDlg& dialog) {
  const res::DialogTemplate& t = res::MainDialogTemplate();
  EXPECT_EQ(dialog.size(), QSize(662, 102));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the compact view is not resizable";
  const std::vector<QWidget*> controls = res::TemplateControls(&dialog);
  ASSERT_EQ(controls.size(), t.controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->geometry(), res::ControlRect(t, t.controls[i])) << Name(controls[i]);
    EXPECT_EQ(controls[i]->isVisible(), t.controls[i].visible) << Name(controls[i]);
    if (t.controls[i].id == res::IDC_STATIC) {
      EXPECT_EQ(controls[i]->isEnabled(), t.controls[i].enabled) << Name(controls[i]);
    }
  }
  for (int id : {res::IDC_BTN_SAVE_LOG, res::IDC_BTN_CLEAR_LOG, res::IDC_STATIC_LOG_SAVED}) EXPECT_FALSE(res::FindControl(&dialog, id)->isVisible());
}

std::vector<QWidget*> ShownControls(const app::CMainDlg& dialog) {
  std::vector<QWidget*> shown;
  for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) shown.push_back(w);
  return shown;
}

// Every control whole in the window, none over the status panel, none over
// another but for the group boxes that frame them.
void ExpectEveryControlWholeAndApart(const app::CMainDlg& dialog) {
  const QRect client = dialog.rect();
  const std::vector<QWidget*> shown = ShownControls(dialog);
  for (QWidget* a : shown) {
    EXPECT_TRUE(client.contains(a->geometry())) << Name(a) << " lies outside the window";
    const bool aGroup = qobject_cast<QGroupBox*>(a) != nullptr;
    if (!aGroup) {
      EXPECT_FALSE(a->geometry().intersects(PanelArea())) << Name(a) << " covers the status panel";
    }
    for (QWidget* b : shown) {
      const bool bGroup = qobject_cast<QGroupBox*>(b) != nullptr;
      if (a < b && aGroup == bGroup) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << Name(a) << " and " << Name(b);
      }
    }
  }
}

TEST(ServiceView, ShowsEveryControlWithoutOverlapAndTheCompactViewComesBackAsTheTemplate) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.show();
  ExpectTheTemplatesLayout(dialog);

  dialog.ShowView(app::MainView::Service);
  EXPECT_EQ(dialog.View(), app::MainView::Service);
  EXPECT_EQ(dialog.windowTitle(), "QZ_381ConfigTools");
  for (QWidget* w : res::TemplateControls(&dialog)) {
    // Box 1020 lends its place to the painted IMEI box, as in the compact view.
    EXPECT_EQ(w->isVisible(), w != res::FindControl(&dialog, res::IDC_EDIT_IMEI)) << Name(w);
  }
  for (int id : {res::IDC_BTN_SAVE_LOG, res::IDC_BTN_CLEAR_LOG, res::IDC_STATIC_LOG_SAVED}) EXPECT_TRUE(res::FindControl(&dialog, id)->isVisible()) << id;
  ExpectEveryControlWholeAndApart(dialog);
  // A group box frames its controls, below them, so clicks reach them.
  const QPoint onGpsOn = res::FindControl(&dialog, res::IDC_BTN_GPS_ON)->geometry().center();
  EXPECT_EQ(dialog.childAt(onGpsOn), res::FindControl(&dialog, res::IDC_BTN_GPS_ON));
  const QRect log = res::FindControl(&dialog, res::IDC_RICH_LOG)->geometry();
  EXPECT_GE(log.height(), 15 * QFontMetrics(dialog.font()).lineSpacing()) << "room for about 15 lines";
  dialog.repaint();
  SaveScreenshot(&dialog, "main_dialog_service_view");
  EXPECT_EQ(app::RememberedView(), app::MainView::Compact) << "only the menu's choice is remembered";

  dialog.ShowView(app::MainView::Compact);
  ExpectTheTemplatesLayout(dialog);
}

// The service view may be made shorter, down to where every control but the
// log is whole, or taller: the log pane and its group take the difference.
TEST(ServiceView, ResizedTheLogTakesWhatTheHeightLeavesAndTheRestKeepsItsPlace) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.ShowView(app::MainView::Service);
  dialog.show();
  ASSERT_EQ(dialog.size(), QSize(1012, 696)) << "the offscreen screen has room for the whole view";
  const QWidget* log = res::FindControl(&dialog, res::IDC_RICH_LOG);
  std::map<const QWidget*, QRect> standing;
  for (QWidget* w : ShownControls(dialog)) standing[w] = w->geometry();
  const int logBelow = dialog.height() - log->geometry().bottom();
  const int lineSpacing = QFontMetrics(log->font()).lineSpacing();
  const struct {
    const char* legend;
    int asked, height;  // what the window is resized to, what it takes
  } kCases[] = {
      {"taller", 900, 900},
      {"a little shorter", 640, 640},
      {"the least height", 560, 560},
      {"shorter than the least height", 300, 560},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.legend);
    dialog.resize(1012, c.asked);
    EXPECT_EQ(dialog.size(), QSize(1012, c.height));
    dialog.resize(1300, c.height);
    EXPECT_EQ(dialog.width(), 1012) << "the width stays";
    ExpectEveryControlWholeAndApart(dialog);
    EXPECT_EQ(dialog.height() - log->geometry().bottom(), logBelow) << "the log reaches as far down as before";
    EXPECT_GE(log->height(), 8 * lineSpacing) << "room for eight lines at least";
    for (const auto& [w, rect] : standing) {
      if (w == log || rect.bottom() > 560) continue;  // the log and the group that frames it
      EXPECT_EQ(w->geometry(), rect) << Name(w);
    }
  }
  SaveScreenshot(&dialog, "main_dialog_service_view_least_height");
  dialog.ShowView(app::MainView::Compact);
  ExpectTheTemplatesLayout(dialog);
  dialog.ShowView(app::MainView::Service);
  EXPECT_EQ(dialog.size(), QSize(1012, 696)) << "the view opens as its template again";
}

// Right-clicks the dialog and picks the menu item with that text.
void PickFromTheMenu(app::CMainDlg& dialog, const QString& item, bool* checkable, bool* checked) {
  WhenModalOpens([&](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Service view", QString::fromUtf8("關於 QZ380Test(&A)...")}));
    menu->close();
    for (QAction* action : menu->actions()) {
      if (action->text() != item) continue;
      *checkable = action->isCheckable();
      *checked = action->isChecked();
      action->trigger();
    }
  }, true);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 80), dialog.mapToGlobal(QPoint(300, 80)));
  QApplication::sendEvent(&dialog, &event);
}

TEST(ServiceView, ChosenFromTheWindowsMenuAndRememberedForTheNextStart) {
  {
    app::CMainDlg dialog(TestUiCalls(), {});
    dialog.show();
    bool checkable = false, checked = true;
    PickFromTheMenu(dialog, "Service view", &checkable, &checked);
    EXPECT_TRUE(checkable);
    EXPECT_FALSE(checked);
    EXPECT_EQ(dialog.View(), app::MainView::Service);
  }
  app::CMainDlg next(TestUiCalls(), {});
  next.show();
  EXPECT_EQ(next.View(), app::MainView::Service) << "remembered";
  EXPECT_EQ(next.size(), QSize(1012, 696));
  bool checkable = false, checked = false;
  PickFromTheMenu(next, "Service view", &checkable, &checked);
  EXPECT_TRUE(checked);
  EXPECT_EQ(next.View(), app::MainView::Compact);
  EXPECT_EQ(app::RememberedView(), app::MainView::Compact);
}

TEST(ServiceView, SaveLogWritesOneUtf8LinePerLoggedLineAndClearEmptiesTheLog) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.ShowView(app::MainView::Service);
  dialog.show();
  const auto log = [&](const char* text, platform::COLORREF colour) { dialog.AppendLog(text, int(std::strlen(text)), colour); };
  log("Device found!!\r", platform::kBlack);
  log("Get IMEI : ", platform::kGreen);
  log("35404305123456\xB0\r", platform::kGreen);  // a byte beyond ASCII, as a line could carry
  log("$GPGGA,083559.00,,,,,0,00,,,M,,M,,*64\r\n", platform::kBlue);
  QTemporaryDir folder;
  QString chosen;
  dialog.SetLogFileChooser([&](QWidget* owner) {
    EXPECT_EQ(owner, &dialog);
    return chosen;
  });
  auto* saved = res::Control<QLabel>(&dialog, res::IDC_STATIC_LOG_SAVED);
  const auto save = [&](const QString& path) {
    chosen = path;
    res::Control<QPushButton>(&dialog, res::IDC_BTN_SAVE_LOG)->click();
  };

  save(folder.filePath("session.txt"));
  QFile file(folder.filePath("session.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            "Device found!!\nGet IMEI : 35404305123456\xC2\xB0\n$GPGGA,083559.00,,,,,0,00,,,M,,M,,*64\n");
  EXPECT_EQ(saved->text(), "Saved 3 lines to session.txt");
  EXPECT_EQ(saved->toolTip(), QDir::toNativeSeparators(folder.filePath("session.txt")));

  save(folder.filePath("no-such-folder/session.txt"));
  EXPECT_TRUE(saved->text().startsWith("Not saved (")) << saved->text().toStdString();
  EXPECT_TRUE(saved->text().endsWith("): session.txt")) << saved->text().toStdString();
  EXPECT_EQ(saved->toolTip(), QDir::toNativeSeparators(folder.filePath("no-such-folder/session.txt")));
  EXPECT_FALSE(QFile::exists(folder.filePath("no-such-folder/session.txt")));
  const QString failure = saved->text();
  save(QString());  // cancelled
  EXPECT_EQ(saved->text(), failure);
  SaveScreenshot(&dialog, "main_dialog_service_view_log_not_saved");

  res::Control<QPushButton>(&dialog, res::IDC_BTN_CLEAR_LOG)->click();
  EXPECT_EQ(res::Control<res::RichEditControl>(&dialog, res::IDC_RICH_LOG)->toPlainText(), "");
  EXPECT_EQ(saved->text(), "");
}

// A compact window low on the screen would leave most of the larger view below its edge.
#ifndef _WIN32
// A save that falls short, as on a full disk (here no file may grow beyond 32
// bytes, and the signal that would end the program for it is ignored), fails
// and leaves the old file as it was. In a process of its own, for the limit.
TEST(ServiceView, ASaveThatFallsShortFailsAndKeepsTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir folder;
  const QString path = folder.filePath("session.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("the old log\n") == 12);
  }
  const auto saveOnAFullDisk = [&] {
    app::CMainDlg dialog(TestUiCalls(), {});
    dialog.ShowView(app::MainView::Service);
    const char line[] = "$GPGGA,083559.00,,,,,0,00,,,M,,M,,*64\r\n";
    for (int i = 0; i < 3; ++i) dialog.AppendLog(line, int(std::strlen(line)), platform::kBlue);
    dialog.SetLogFileChooser([&](QWidget*) { return path; });
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{32, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &size);  // for the save alone: the test's own output goes to a file too
    res::Control<QPushButton>(&dialog, res::IDC_BTN_SAVE_LOG)->click();
    size.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &size);
    QFile old(path);
    const bool kept = old.open(QIODevice::ReadOnly) && old.readAll() == "the old log\n";
    const QString said = res::Control<QLabel>(&dialog, res::IDC_STATIC_LOG_SAVED)->text();
    std::fprintf(stderr, "%s, the old file %s\n", qPrintable(said), kept ? "kept" : "replaced");
    std::_Exit(kept ? 0 : 1);
  };
  EXPECT_EXIT(saveOnAFullDisk(), testing::ExitedWithCode(0), "Not saved \\(.*\\): session.txt, the old file kept");
}
#endif

TEST(ServiceView, OpensWholeOnTheScreenFromACompactWindowLowOnIt) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.show();
  const QRect area = dialog.screen()->availableGeometry();
  dialog.move(area.right() - dialog.width(), area.bottom() - dialog.height());
  dialog.ShowView(app::MainView::Service);
  const QRect frame = dialog.frameGeometry();
  EXPECT_TRUE(area.contains(frame.topLeft()));
  // Each way it fits the screen, it is whole on it (offscreen's screen is narrower than the view).
  if (frame.height() <= area.height()) {
    EXPECT_LE(frame.bottom(), area.bottom());
  }
  if (frame.width() <= area.width()) {
    EXPECT_LE(frame.right(), area.right());
  }
  EXPECT_TRUE(frame.height() <= area.height() || frame.width() <= area.width()) << "the test needs room one way";
}

}  // namespace
