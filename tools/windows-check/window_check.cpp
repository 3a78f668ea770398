// Shows a small window and checks what reached the screen: the colour of a
// patch in a grab of the window. Prints the platform plugin in use and the
// number of font families it offers; exit code 0 when the patch shows its
// colour (and, with --fonts, there is a font to draw text with), 1 when not,
// 2 when the window was never exposed. --save FILE keeps the grab as a PNG.
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype save = args.indexOf("--save");
  const QString savePath = save > 0 && save + 1 < args.size() ? args[save + 1] : QString();
  const bool needFonts = args.contains("--fonts");

  const QColor green(0, 125, 0);
  QWidget window;
  window.setWindowTitle("qz380test window check");
  auto *layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("Qt for mingw-w64 under wine: " + app.platformName()));
  auto *patch = new QFrame;
  patch->setFixedSize(120, 40);
  patch->setAutoFillBackground(true);
  QPalette palette = patch->palette();
  palette.setColor(QPalette::Window, green);
  patch->setPalette(palette);
  layout->addWidget(patch);
  layout->addWidget(new QPushButton("Start"));
  window.show();

  const qsizetype families = QFontDatabase::families().size();
  std::printf("platform %s, %d font families\n", qPrintable(app.platformName()), int(families));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed())
      return;
    poll.stop();
    // One more turn of the event loop, so the first paint has reached the screen.
    QTimer::singleShot(300, [&] {
      const QImage grab = window.screen()->grabWindow(window.winId()).toImage();
      if (!savePath.isEmpty())
        grab.save(savePath);
      const QPoint centre = patch->mapTo(&window, patch->rect().center()) * grab.devicePixelRatio();
      const QColor seen = grab.pixelColor(centre);
      std::printf("patch %s, expected %s\n", qPrintable(seen.name()), qPrintable(green.name()));
      const bool fontsFound = families > 0 || !needFonts;
      if (!fontsFound)
        std::fprintf(stderr, "no font to draw text with\n");
      app.exit(seen == green && fontsFound ? 0 : 1);
    });
  });
  poll.start(50);
  QTimer::singleShot(30000, [&] {
    std::fprintf(stderr, "the window was not exposed within 30 s\n");
    app.exit(2);
  });
  return app.exec();
}
