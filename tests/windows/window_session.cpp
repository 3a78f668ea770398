// Runs the main window against a tracker on a COM port, as a technician would:
// `window_session COMn IMAGE RECORDS CSV FOLDER` selects COMn, presses Start
// and waits for the IMEI, presses Stop, sends IMAGE with Update, then opens
// "Records..." from the window's menu and exports every unit as CSV with the
// file dialog. The units are recorded in the SQLite file RECORDS. Pictures of
// the window after the session and after the update, and of the Records
// window, go to FOLDER. Qt's own file dialog stands in for the system's, which
// a program cannot fill in. What it did is printed; exit code 0 when all of it
// succeeded, 1 when not.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <atomic>
#include <cstdio>
#include <functional>
#include <type_traits>

#include "app/main_dlg.h"
#include "app/records_dlg.h"
#include "app/unit_records.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "res/rich_edit_control.h"
#include "tests/support/qt_test_env.h"
#include "tests/windows/shown_windows.h"

namespace {

bool Fail(const char* what) {
  std::printf("not so: %s\n", what);
  return false;
}

QString Text(const app::CMainDlg& dialog, int id) {
  if (auto* edit = res::Control<QLineEdit>(&dialog, id)) return edit->text();
  if (auto* pane = res::Control<res::RichEditControl>(&dialog, id)) return pane->toPlainText();
  return res::Control<QPushButton>(&dialog, id)->text();
}

// Runs `action` on the next modal window of kind T that opens (a popup menu
// when T is QMenu), from the event loop. Found by dynamic_cast: the Records
// window is no QObject class of its own.
template <typename T>
void WhenOpens(std::function<void(T*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    QWidget* open = std::is_same_v<T, QMenu> ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
    if (auto* window = dynamic_cast<T*>(open)) {
      poll->stop();
      poll->deleteLater();
      action(window);
    }
  });
  poll->start(20);
}

bool Session(app::CMainDlg& dialog, const QString& folder) {
  res::Control<QPushButton>(&dialog, res::IDC_BTN_START)->click();
  if (!WaitUntil([&] { return !Text(dialog, res::IDC_EDIT_IMEI).isEmpty(); }, 30000))
    return Fail("the IMEI came within 30 s of Start");
  std::printf("the session read the IMEI %s\n", qPrintable(Text(dialog, res::IDC_EDIT_IMEI)));
  WaitUntil([] { return false; }, 500);  // the painted IMEI box, for the picture
  SaveWindow(&dialog, folder + "/session.png");
  res::Control<QPushButton>(&dialog, res::IDC_BTN_START)->click();
  return WaitUntil([&] { return Text(dialog, res::IDC_BTN_START) == "Start"; }, 30000) ||
         Fail("the session ended within 30 s of Stop");
}

bool Update(app::CMainDlg& dialog, const QString& image, const QString& folder) {
  dialog.SetFirmwareChooser([image](QWidget*) { return image; });
  res::Control<QPushButton>(&dialog, res::IDC_BTN_UPDATE)->click();
  if (!WaitUntil([&] { return Text(dialog, res::IDC_RICH_STATUS).contains("Succeed"); }, 120000))
    return Fail("the update succeeded within 120 s");
  std::printf("the update from the window: %s\n", qPrintable(Text(dialog, res::IDC_RICH_STATUS).simplified()));
  SaveWindow(&dialog, folder + "/update.png");
  return WaitUntil([&] { return !dialog.UpdateRunning(); }, 10000) || Fail("the update's worker ended");
}

// "Records..." from the window's menu; Export CSV... into `csv`.
bool Export(app::CMainDlg& dialog, const QString& csv, const QString& folder) {
  bool exported = false;
  WhenOpens<QMenu>([&](QMenu* menu) {
    menu->close();
    for (QAction* action : menu->actions())
      if (action->text() == "Records...") action->trigger();
  });
  WhenOpens<app::RecordsDlg>([&](app::RecordsDlg* window) {
    if (!WaitUntil([&] { return window->m_tableUnits->rowCount() > 0; }, 30000)) {
      Fail("the Records window listed a unit within 30 s");
    } else {
      SaveWindow(window, folder + "/records.png");
      WhenOpens<QFileDialog>([&](QFileDialog* chooser) {
        chooser->selectFile(csv);
        static_cast<QDialog*>(chooser)->accept();  // QFileDialog's own, which takes the file
      });
      window->m_btnExport->click();
      exported = WaitUntil([&] { return window->m_labelState->text().contains("exported"); }, 30000);
      std::printf("the Records window: %s\n", qPrintable(window->m_labelState->text()));
    }
    window->reject();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 80), dialog.mapToGlobal(QPoint(300, 80)));
  QApplication::sendEvent(&dialog, &event);
  return exported || Fail("the units were exported as CSV within 30 s");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();  // UTF-16 on Windows, any name
  if (args.size() != 6) {
    std::fprintf(stderr, "usage: window_session COMn IMAGE RECORDS CSV FOLDER\n");
    return 1;
  }
  platform::UiCalls ui([&] { QMetaObject::invokeMethod(&app, [&] { ui.ServePending(); }, Qt::QueuedConnection); });
  app::RecordsOptions options;
  std::string error;
  if (!records::ParseRecordsTarget(args[3].toStdString(), &options.target, &error)) {
    std::fprintf(stderr, "window_session: %s\n", error.c_str());
    return 1;
  }
  options.station = "bench-w";
  std::atomic<bool> stored{true};  // told from the records' worker
  app::UnitRecords records = StartUnitRecords(options, [&](const records::Notice& notice) {
    if (notice.kind == records::Notice::Kind::FileStores) return;
    std::printf("not stored: %s\n", notice.text.c_str());
    stored = false;
  });
  bool ok = true;
  {
    app::CMainDlg dialog(ui, app::ExtraPorts{{(args[1] + ":").toStdString()}});
    dialog.SetRecords(records);
    dialog.ShowView(app::MainView::Service);
    dialog.show();
    ok = WaitUntil([&] { return IsShown(&dialog); }, 30000) && Session(dialog, args[5]) &&
         Update(dialog, args[2], args[5]) && Export(dialog, args[4], args[5]) && ok;
  }
  records.service->RequestStop();
  if (!ui.WaitServing(*records.service->Worker(), app::kRecordsEndWaitMs)) ok = Fail("the records were stored in time");
  return ok && stored ? 0 : 1;
}
