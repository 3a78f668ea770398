// Shows the main window, the About box and the scan dialog with the platform
// plugin of the system (under wine: the windows plugin on an X server, since
// wine's offscreen plugin has no fonts) and saves what reached the screen of
// each as FOLDER/main_window.png, about_box.png and scan_dialog.png.
// Exit code 0 when all three were saved, 1 when not, 2 when one was not shown
// within 30 s.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "app/about_dlg.h"
#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"

namespace {

// Calls `then` with the widget `find` returns once it is on the screen, its
// first paint done.
void WhenShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& then) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, find, then] {
    QWidget* widget = find();
    if (widget == nullptr || widget->windowHandle() == nullptr || !widget->windowHandle()->isExposed()) return;
    poll->stop();
    poll->deleteLater();
    QTimer::singleShot(500, widget, [widget, then] { then(widget); });
  });
  poll->start(50);
}

bool Save(QWidget* window, const QString& path) {
  const bool saved = window->screen()->grabWindow(window->winId()).save(path);
  std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
  return saved;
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
  CMainDlg dialog(ui, ExtraPorts{{"COM8:", "COM7:"}});
  dialog.show();
  bool saved = true;
  WhenShown([&] { return &dialog; }, [&](QWidget*) {
    saved &= Save(&dialog, folder + "/main_window.png");
    WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* about) {
      saved &= Save(about, folder + "/about_box.png");
      about->close();
    });
    dialog.OnSysCommand(IDM_ABOUTBOX, 0);  // returns once the About box has closed
    WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* scan) {
      // Both ports have failed to open well within a second and a half.
      QTimer::singleShot(1500, scan, [&, scan] {
        saved &= Save(scan, folder + "/scan_dialog.png");
        app.exit(saved ? 0 : 1);
      });
    });
    Control<QPushButton>(&dialog, IDC_BTN_SCAN)->click();
  });
  QTimer::singleShot(30000, [&] {
    std::fprintf(stderr, "window_screenshots: a window was not shown within 30 s\n");
    app.exit(2);
  });
  return app.exec();
}
