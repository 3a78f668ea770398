// Shows the main window, the About box, the scan dialog and the service view
// with the platform plugin of the system (under wine: the windows plugin on an
// X server, since wine's offscreen plugin has no fonts) and saves what reached
// the screen of each as FOLDER/main_window.png, about_box.png, scan_dialog.png
// and service_view.png, and the whole screen with the service view on it as
// screen.png. The service view must fit the screen's work area, which a
// taskbar makes smaller than the screen, with its title bar, and leave its log
// room for eight lines; what it found is printed.
// Exit code 0 when all was saved and the service view fits, 1 when not, 2 when
// a window was not shown within 30 s.
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/about_dlg.h"
#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/windows/shown_windows.h"

namespace {

// Calls `then` with the widget `find` returns once it is on the screen, its
// first paint done.
void WhenShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& then) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, find, then] {
    QWidget* widget = find();
    if (!IsShown(widget)) return;
    poll->stop();
    poll->deleteLater();
    QTimer::singleShot(500, widget, [widget, then] { then(widget); });
  });
  poll->start(50);
}

// Whether the service view, shown, fits its screen's work area whole with its
// title bar, and its log has room for eight lines.
bool FitsTheScreen(app::CMainDlg& dialog) {
  const QScreen* screen = dialog.screen();
  const QRect area = screen->availableGeometry();
  const QRect frame = dialog.frameGeometry();
  const QWidget* log = res::FindControl(&dialog, res::IDC_RICH_LOG);
  const int lines = log->height() / QFontMetrics(log->font()).lineSpacing();
  std::printf("screen %dx%d at %d %%, its work area %dx%d; the service view %dx%d in a frame of %dx%d, "
              "its log %d lines\n",
              screen->geometry().width(), screen->geometry().height(), qRound(screen->devicePixelRatio() * 100),
              area.width(), area.height(), dialog.width(), dialog.height(), frame.width(), frame.height(), lines);
  bool fits = true;
  const auto expect = [&](bool holds, const char* what) {
    if (!holds) std::printf("not so: %s\n", what);
    fits &= holds;
  };
  expect(area.height() < screen->geometry().height(), "a taskbar takes part of the screen");
  expect(frame.height() > dialog.height(), "the window has a title bar");
  expect(area.contains(frame), "the window lies whole in the work area");
  expect(dialog.rect().contains(log->geometry()), "the log lies whole in the window");
  expect(lines >= 8, "the log has room for eight lines");
  return fits;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshots FOLDER\n");
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  platform::UiCalls ui([&] { QMetaObject::invokeMethod(&app, [&] { ui.ServePending(); }, Qt::QueuedConnection); });
  // Two ports that are not there: the scan lists both as failing to open.
  platform::SetPortAlias("COM7", "\\\\.\\COM247");
  platform::SetPortAlias("COM8", "\\\\.\\COM248");
  app::CMainDlg dialog(ui, app::ExtraPorts{{"COM8:", "COM7:"}});
  dialog.show();
  bool saved = true;
  WhenShown([&] { return &dialog; }, [&](QWidget*) {
    saved &= SaveWindow(&dialog, folder + "/main_window.png");
    WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* about) {
      saved &= SaveWindow(about, folder + "/about_box.png");
      about->close();
    });
    dialog.OnSysCommand(res::IDM_ABOUTBOX, 0);  // returns once the About box has closed
    WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* scan) {
      // Both ports have failed to open well within a second and a half.
      QTimer::singleShot(1500, scan, [&, scan] {
        saved &= SaveWindow(scan, folder + "/scan_dialog.png");
        scan->close();
        dialog.ShowView(app::MainView::Service);
        QTimer::singleShot(1000, &dialog, [&] {
          const bool fits = FitsTheScreen(dialog);
          saved &= SaveWindow(&dialog, folder + "/service_view.png");
          saved &= SavePicture(dialog.screen()->grabWindow(0), folder + "/screen.png");
          app.exit(saved && fits ? 0 : 1);
        });
      });
    });
    res::Control<QPushButton>(&dialog, res::IDC_BTN_SCAN)->click();
  });
  QTimer::singleShot(30000, [&] {
    std::fprintf(stderr, "window_screenshots: a window was not shown within 30 s\n");
    app.exit(2);
  });
  return app.exec();
}
