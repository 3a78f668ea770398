// The painted status panel and IMEI box, checked pixel by pixel on images.
// Most of the panel lies below the dialog's client area, so the tests paint
// into a larger image with the dialog's own drawing calls.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "app/main_dlg.h"
#include "gps/receive_buffer.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/gps/nmea_lines.h"
#include "tests/support/qt_test_env.h"

namespace {

const QColor kBackdrop(200, 200, 120);  // none of the panel's colours
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 125, 0);

// The dialog's client width is 662 and its log pane is 390 pixels wide inside
// its frame: the panel is centred on the dialog, (662 - 390) / 2 = 136.
constexpr app::PanelRect kPanel{136, 150, 526, 345};

bool Near(QRgb pixel, const QColor& colour) {
  return std::abs(qRed(pixel) - colour.red()) <= 48 && std::abs(qGreen(pixel) - colour.green()) <= 48 &&
         std::abs(qBlue(pixel) - colour.blue()) <= 48;
}

// The bounding box of the pixels in the area that are none of the given
// colours: the text drawn over them.
QRect InkBox(const QImage& image, const QRect& area, std::initializer_list<QColor> grounds) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      bool ground = false;
      for (const QColor& colour : grounds) ground = ground || Near(pixel, colour);
      if (!ground) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The bounding box of the pixels in the area that differ from the reference.
QRect ChangedBox(const QImage& image, const QImage& reference, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != reference.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

int CountExactly(const QImage& image, const QRect& area, const QColor& colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

bool EdgesWithin(const QRect& actual, const QRect& expected, int tolerance) {
  return std::abs(actual.left() - expected.left()) <= tolerance &&
         std::abs(actual.top() - expected.top()) <= tolerance &&
         std::abs(actual.right() - expected.right()) <= tolerance &&
         std::abs(actual.bottom() - expected.bottom()) <= tolerance;
}

std::string Describe(const QRect& r) {
  return "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + ")-(" + std::to_string(r.right()) + "," +
         std::to_string(r.bottom()) + ")";
}

class StatusPanelTest : public ::testing::Test {
 protected:
  StatusPanelTest() : dialog_(TestUiCalls(), {}) {
    UseTimeZone("UTC");
  }

  // An image of the backdrop colour, painted by the calls given.
  QImage Render(const std::function<void(QPainter&)>& paint, const QColor& backdrop = kBackdrop) {
    QImage image(700, 400, QImage::Format_RGB32);
    image.fill(backdrop);
    QPainter dc(&image);
    paint(dc);
    return image;
  }
  QImage RenderPanel() {
    return Render([this](QPainter& dc) { dialog_.DrawPanel(dc); });
  }

  // Where the dialog's font puts the ink of a text written from (x, y) as its
  // top-left corner.
  QRect TextInkAt(const char* text, int x, int y) const {
    const QFontMetrics metrics(dialog_.font());
    return metrics.tightBoundingRect(QString::fromLatin1(text)).translated(x, y + metrics.ascent());
  }
  int TextWidth(const char* text) const {
    return QFontMetrics(dialog_.font()).horizontalAdvance(QString::fromLatin1(text));
  }

  gps::SharedGpsStatus& Gps() { return dialog_.Session().m_gps; }
  QLineEdit* ImeiBox() { return res::Control<QLineEdit>(&dialog_, res::IDC_EDIT_IMEI); }

  // As the session's reader hands what it read to the dispatch.
  void Dispatch(const std::string& text) {
    dialog_.Session().DispatchReceived(text.c_str(), static_cast<unsigned>(text.size()));
  }

  void SetSatellites(const std::function<void(gps::GPS_STATUS&)>& change) {
    Gps().Update([&](gps::GPS_STATUS& s) {
      change(s);
      s.gsvValid = true;
    });
  }

  app::CMainDlg dialog_;
};

struct TextRow {
  const char* text;
  int left, top;  // the top-left corner the text is expected at
};

// The labels stand at the top-left corner of their rectangles, which are
// given with the top below the bottom.
const TextRow kLabels[] = {
    {"Date:", 185, 60}, {"Time:", 185, 80},  {"Direction:", 185, 100}, {"Speed:", 185, 120}, {"Status:", 380, 60},
    {"HDOP:", 380, 80}, {"PDOP:", 380, 100}, {"Lat:", 185, 140},       {"Lon:", 380, 140},
};

// The tests of where text is drawn, which need a font to draw it with: wine's
// offscreen platform has none (there the windows platform shows the text).
class StatusPanelTextTest : public StatusPanelTest {
 protected:
  void SetUp() override {
    if (QFontDatabase::families().isEmpty()) GTEST_SKIP() << "no font to draw text with on this platform";
  }
};

TEST_F(StatusPanelTest, PanelBackgroundIsTheSkyViewOnWhiteInTheRectangleSetAtTheFirstPaint) {
  EXPECT_TRUE(dialog_.PanelArea().IsAllZero());
  const QImage image = Render([this](QPainter& dc) { dialog_.DrawPanelBackground(dc); });
  EXPECT_EQ(dialog_.PanelArea(), kPanel);

  const QImage sky = res::SkyViewBitmap().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sky.size(), QSize(155, 155));
  EXPECT_EQ(image.copy(136, 150, 155, 155), sky) << "the sky view unscaled at the panel's top-left corner";
  EXPECT_EQ(CountExactly(image, QRect(291, 150, 235, 155), kWhite), 235 * 155) << "white right of the sky view";
  EXPECT_EQ(CountExactly(image, QRect(136, 305, 390, 40), kWhite), 390 * 40) << "the 40-row white margin below it";
  EXPECT_EQ(CountExactly(image, QRect(135, 149, 392, 197), kBackdrop), 392 * 197 - 390 * 195)
      << "nothing outside columns 136..525, rows 150..344";
}

TEST_F(StatusPanelTextTest, BeforeAnySentenceOnlyTheLabelsAndAWhiteImeiBoxArePainted) {
  const QImage background = Render([this](QPainter& dc) { dialog_.DrawPanelBackground(dc); });
  const QImage image = Render([this](QPainter& dc) { dialog_.OnPaint(dc); });

  QRegion expectedChanges(ImeiBox()->geometry());
  for (const TextRow& label : kLabels) {
    const QRect expected = TextInkAt(label.text, label.left, label.top);
    const QRect area(label.left - 4, label.top - 6, TextWidth(label.text) + 8, 22);
    const QRect ink = ChangedBox(image, background, area);
    EXPECT_TRUE(EdgesWithin(ink, expected, 1))
        << label.text << " drawn at " << Describe(ink) << ", expected " << Describe(expected);
    expectedChanges += expected.adjusted(-1, -1, 1, 1);
  }
  // Empty date and time, no values, no satellites, no IMEI text: nothing else differs from the background.
  QRect stray;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background.pixel(x, y) && !expectedChanges.contains(QPoint(x, y)))
        stray |= QRect(x, y, 1, 1);
  EXPECT_TRUE(stray.isEmpty()) << "painted beyond the labels and the IMEI box: " << Describe(stray);
  EXPECT_EQ(CountExactly(image, ImeiBox()->geometry(), kWhite), 126 * 24) << "a plain white IMEI box";
}

TEST_F(StatusPanelTextTest, RmcWithoutPositionShowsDateAndTimeButNoCourseSpeedOrPosition) {
  Dispatch(Checksummed("GPRMC,083559.00,V,,,,,12.9,77.52,091008,,,N") + "\n");
  ASSERT_FALSE(Gps().Snapshot().rmcValid);
  const QImage image = RenderPanel();

  const TextRow shown[] = {{"2008/10/09", 260, 60}, {"08:35:59", 260, 80}};
  for (const TextRow& value : shown) {
    const QRect ink = InkBox(image, QRect(256, value.top - 6, 120, 22), {kBackdrop});
    EXPECT_TRUE(EdgesWithin(ink, TextInkAt(value.text, value.left, value.top), 1))
        << value.text << " drawn at " << Describe(ink);
  }
  EXPECT_TRUE(InkBox(image, QRect(256, 96, 120, 70), {kBackdrop}).isEmpty()) << "course, speed, latitude";
  EXPECT_TRUE(InkBox(image, QRect(440, 55, 140, 110), {kBackdrop}).isEmpty()) << "fix, HDOP, PDOP, longitude";
}

TEST_F(StatusPanelTextTest, SignalBarsShowStrengthAndUse) {
  constexpr int kSlot = 2;
  constexpr int kLeft = 185 + 35 * kSlot, kRight = 200 + 35 * kSlot;  // columns 255..269
  struct Case {
    const char* legend;
    int snr;
    bool used;
    int firstRow;            // top row of the bar; it ends at row 209
    int whiteFrom, whiteTo;  // rows of the white inside (columns 256..268); none when from > to
  } cases[] = {
      {"used, SNR 75: solid blue, 50 rows at most", 75, true, 160, 1, 0},
      {"used, SNR 30: solid blue, 30 rows", 30, true, 180, 1, 0},
      {"not used, SNR 75: red outline over 50 rows", 75, false, 160, 161, 208},
      {"not used, SNR 30: red outline over 31 rows", 30, false, 179, 180, 208},
      {"not used, SNR 1: two red rows, no white", 1, false, 208, 1, 0},
  };
  for (const Case& c : cases) {
    SetSatellites([&](gps::GPS_STATUS& s) { s.sats[kSlot] = gps::SATELLITE_SLOT{"31", c.used, c.snr, 60, 60}; });
    const QImage image = RenderPanel();
    const std::string snr = std::to_string(c.snr);
    const QRect number = TextInkAt(snr.c_str(), kLeft, 190);
    const QColor bar = c.used ? kBlue : kRed;
    for (int y = 150; y < 210; ++y) {
      for (int x = kLeft - 1; x <= kRight; ++x) {
        if (number.adjusted(-1, -1, 1, 1).contains(x, y)) continue;
        const bool inColumn = x >= kLeft && x < kRight && y >= c.firstRow;
        const bool inside = x > kLeft && x < kRight - 1 && y >= c.whiteFrom && y <= c.whiteTo;
        const QColor expected = !inColumn ? kBackdrop : inside ? kWhite : bar;
        ASSERT_EQ(image.pixelColor(x, y), expected) << c.legend << " at " << x << "," << y;
      }
    }
    const QRect numberInk = InkBox(image, QRect(kLeft - 2, 186, 24, 24), {kBackdrop, bar, kWhite});
    EXPECT_TRUE(EdgesWithin(numberInk, number, 1)) << c.legend << ": the SNR at " << Describe(numberInk);
    EXPECT_GE(numberInk.top(), 190) << c.legend;
    const QRect prnInk = InkBox(image, QRect(kLeft - 2, 210, 24, 50), {kBackdrop});
    EXPECT_TRUE(EdgesWithin(prnInk, TextInkAt("31", kLeft, 210), 1)) << c.legend << ": the number below the bar";
  }
}

TEST_F(StatusPanelTextTest, SatelliteCirclesShowUseAndSignalAndEmptySlotsShowNothing) {
  struct Circle {
    const char* legend;
    gps::SATELLITE_SLOT slot;
    QColor pen;
  } circles[] = {
      {"in view, no signal: red", {"7", false, 0, 40, 60}, kRed},
      {"used: blue", {"8", true, 40, 100, 60}, kBlue},
      {"received, not used: green", {"9", false, 40, 160, 60}, kGreen},
  };
  SetSatellites([&](gps::GPS_STATUS& s) {
    for (int k = 0; k < 3; ++k) s.sats[k] = circles[k].slot;
    s.sats[3] = gps::SATELLITE_SLOT{"", true, 40, 100, 120};  // a free slot: skipped
  });
  const QImage image = RenderPanel();

  for (const Circle& c : circles) {
    const int x = c.slot.x, y = c.slot.y;
    const QRect box(x - 9, y - 7, 18, 14);
    for (const QColor& pen : {kRed, kBlue, kGreen})
      EXPECT_EQ(CountExactly(image, box, pen) > 0, pen == c.pen) << c.legend << ": pen " << pen.name().toStdString();
    EXPECT_GT(CountExactly(image, box, kWhite), 0) << c.legend << ": filled white";
    EXPECT_EQ(CountExactly(image, box.adjusted(-2, -2, 2, 2), kBackdrop) - CountExactly(image, box, kBackdrop),
              22 * 18 - 18 * 14)
        << c.legend << ": within (x-9,y-7)-(x+9,y+7)";
    // Centred across, at the top: vertical centring needs single-line mode.
    const int width = TextWidth(c.slot.prn);
    const QRect expected = TextInkAt(c.slot.prn, box.left() + (box.width() - width) / 2, box.top());
    const QRect ink = InkBox(image, box, {kBackdrop, kWhite, c.pen});
    EXPECT_TRUE(EdgesWithin(ink, expected, 1)) << c.legend << ": number at " << Describe(ink);
  }
  const int noSignalLeft = 185;
  EXPECT_EQ(CountExactly(image, QRect(noSignalLeft, 155, 15, 55), kBackdrop), 15 * 55) << "no bar, no SNR";
  EXPECT_FALSE(InkBox(image, QRect(noSignalLeft, 210, 15, 50), {kBackdrop}).isEmpty()) << "its number below";
  EXPECT_EQ(CountExactly(image, QRect(185 + 35 * 3, 155, 15, 105), kBackdrop), 15 * 105) << "the free slot";
  EXPECT_EQ(CountExactly(image, QRect(100 - 10, 120 - 8, 20, 16), kBackdrop), 20 * 16) << "the free slot's circle";

  Gps().Update([](gps::GPS_STATUS& s) { s.gsvValid = false; });
  const QImage withoutGsv = RenderPanel();
  Gps().Update([](gps::GPS_STATUS& s) { s = gps::GPS_STATUS{}; });
  EXPECT_EQ(withoutGsv, RenderPanel()) << "no satellites until a $GPGSV has been parsed";
}

TEST_F(StatusPanelTextTest, ImeiBoxTakesItsColourFromTheCheckAndShowsTheImeiAtItsTop) {
  const char kImei[] = "356895030123456";
  ImeiBox()->setText(kImei);
  const QRect box = ImeiBox()->geometry();
  ASSERT_EQ(box, QRect(532, 50, 126, 24));
  struct Case {
    const char* legend;
    int state;
    QColor fill;
  } cases[] = {
      {"not compared", 0, kWhite},
      {"equal", 1, kBlue},
      {"different", 2, kRed},
  };
  for (const Case& c : cases) {
    dialog_.Session().m_imeiState = c.state;
    const QImage image = Render([this](QPainter& dc) { dialog_.DrawImeiBox(dc); });
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
      EXPECT_EQ(image.pixelColor(corner), c.fill) << c.legend;
    const QRect around = box.adjusted(-1, -1, 1, 1);
    EXPECT_EQ(CountExactly(image, around, kBackdrop), 128 * 26 - 126 * 24) << c.legend << ": exactly the box";
    const QRect ink = InkBox(image, box, {c.fill});
    const QRect expected = TextInkAt(kImei, box.left(), box.top());
    EXPECT_TRUE(EdgesWithin(ink, expected, 1))
        << c.legend << ": the IMEI at " << Describe(ink) << ", expected " << Describe(expected);
  }
}

// Records the regions of the paint events a widget gets.
class PaintRecorder : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QList<QRegion> regions;
};

TEST_F(StatusPanelTest, PanelRectIsSetOnceAtTheFirstPaintAndRefreshRepaintsOnlyIt) {
  PaintRecorder paints;
  dialog_.installEventFilter(&paints);
  dialog_.show();
  ASSERT_TRUE(WaitUntil([&] { return !paints.regions.isEmpty(); }, 5000));
  EXPECT_EQ(dialog_.PanelArea(), kPanel);

  // A larger window with a narrower log pane: the panel keeps its place, and
  // now lies inside the window where its repaints can be seen.
  paints.regions.clear();
  dialog_.setFixedSize(700, 400);
  auto* log = res::FindControl(&dialog_, res::IDC_RICH_LOG);
  log->resize(200, log->height());
  dialog_.update();
  ASSERT_TRUE(WaitUntil([&] { return !paints.regions.isEmpty(); }, 5000));
  EXPECT_EQ(dialog_.PanelArea(), kPanel);

  const QRegion panel(136, 150, 390, 195);
  WaitUntil([] { return false; }, 100);  // let the window's own repaints settle
  paints.regions.clear();
  Dispatch(Checksummed("GPGGA,142816.359,5129.0623,N,00632.2911,E,1,04,1.31,29.7,M,47.4,M,,") + "\n");
  ASSERT_TRUE(WaitUntil([&] { return !paints.regions.isEmpty(); }, 5000));
  WaitUntil([] { return false; }, 100);
  QRegion painted;
  for (const QRegion& region : paints.regions) painted += region;
  // Children (a blinking cursor) may repaint their own places meanwhile, all
  // above the panel.
  EXPECT_EQ(painted & QRegion(0, 102, 700, 298), panel) << "the panel, and nothing else below the controls";
}

// The service view gives the panel its own area: the texts above the sky
// view, the satellites on the globe (zenith at its centre, the horizon on its
// outer ring, north up), the chart beside it, nothing outside the area, and
// the whole area repainted after each sentence.
TEST_F(StatusPanelTest, ServiceViewPutsTheSatellitesOnTheSkyAndTheChartBesideIt) {
  dialog_.ShowView(app::MainView::Service);
  const app::PanelRect area = app::ServicePanelRect();
  EXPECT_EQ(dialog_.PanelArea(), area) << "what a sentence repaints";
  const QRect panel(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
  const QImage background = Render([this](QPainter& dc) { dialog_.DrawPanelBackground(dc); });
  EXPECT_EQ(CountExactly(background, panel, kBackdrop), 0) << "the area is the panel's";
  EXPECT_EQ(CountExactly(background, QRect(0, 0, 700, 400), kBackdrop), 700 * 400 - panel.width() * panel.height())
      << "and nothing outside it";
  const QRect sky = InkBox(background, panel, {kWhite});
  ASSERT_EQ(sky.size(), QSize(155, 155)) << Describe(sky);
  const QPoint zenith = sky.topLeft() + QPoint(77, 77);

  SetSatellites([](gps::GPS_STATUS& s) {
    s.sats[0] = gps::SATELLITE_SLOT{"1", true, 40, gps::kSkyCentreX, gps::kSkyCentreY};         // overhead
    s.sats[1] = gps::SATELLITE_SLOT{"2", false, 0, gps::kSkyCentreX, gps::kSkyCentreY - 63};    // on the horizon, north
    s.sats[11] = gps::SATELLITE_SLOT{"12", false, 30, gps::kSkyCentreX + 63, gps::kSkyCentreY};  // on the horizon, east
  });
  Dispatch(Checksummed("GPRMC,083559.00,A,4717.11437,N,00833.91522,E,0.004,77.52,091008,,,A") + "\n");
  const QImage image = Render([this](QPainter& dc) {
    dialog_.DrawPanelBackground(dc);
    dialog_.DrawPanel(dc);
  });
  const struct {
    const char* legend;
    QPoint centre;
    QColor pen;
  } circles[] = {
      {"overhead: the globe's centre", zenith, kBlue},
      {"north horizon: the outer ring's top", zenith - QPoint(0, 63), kRed},
      {"east horizon: the outer ring's right", zenith + QPoint(63, 0), kGreen},
  };
  for (const auto& c : circles) {
    EXPECT_GT(CountExactly(image, QRect(c.centre - QPoint(9, 7), QSize(18, 14)), c.pen), 10) << c.legend;
  }
  const QRect chart = InkBox(image, QRect(sky.right() + 1, sky.top(), panel.right() - sky.right(), sky.height()),
                             {kWhite});
  EXPECT_GT(CountExactly(image, chart, kBlue), 15 * 30) << "the used satellite's bar, beside the sky";
  EXPECT_LE(chart.right(), panel.right());
  const QRect texts = InkBox(image, QRect(panel.left(), panel.top(), panel.width(), sky.top() - panel.top()), {kWhite});
  EXPECT_GE(texts.height(), 4 * 20) << "the five rows of texts, above the sky: " << Describe(texts);
  EXPECT_LE(std::abs(texts.left() - sky.left()), 2) << "in line with it: " << Describe(texts);
  EXPECT_EQ(CountExactly(image, QRect(0, 0, 700, 400), kBackdrop), 700 * 400 - panel.width() * panel.height())
      << "nothing outside the area";
  ASSERT_TRUE(image.copy(panel).save(QStringLiteral(QZ_BUILD_DIR "/screenshots/status_panel_service_view.png")));
}

TEST_F(StatusPanelTest, MinimisedDialogPaintsOnlyItsIcon) {
  dialog_.setWindowState(Qt::WindowMinimized);
  ASSERT_TRUE(dialog_.isMinimized());
  const QImage image = Render([this](QPainter& dc) { dialog_.OnPaint(dc); });

  const int icon = dialog_.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &dialog_);
  ASSERT_EQ(icon, 32);
  const QImage expected = Render(
      [&](QPainter& dc) { dc.drawPixmap((662 - 32 + 1) / 2, (102 - 32 + 1) / 2, res::ApplicationIcon().pixmap(32, 32)); });
  EXPECT_EQ(image, expected) << "the icon centred at (315, 35), nothing else";
  EXPECT_NE(image, Render([](QPainter&) {})) << "the icon is drawn";
  EXPECT_TRUE(dialog_.PanelArea().IsAllZero()) << "the panel is placed at the first paint that shows it";
}

// Hands a capture to the dialog as the session reader would, with lone line
// feeds made CR LF.
void FeedCapture(app::CMainDlg& dialog, const QByteArray& capture) {
  gps::ReceiveBuffer buffer(gps::ReceiveBuffer::LineEnds::Repaired);
  buffer.Feed(std::string_view(capture.constData(), static_cast<std::size_t>(capture.size())),
              DispatchTo(dialog.Session()));
}

TEST_F(StatusPanelTextTest, RealCapturePaintsItsLastStatus) {
  dialog_.show();
  ASSERT_TRUE(WaitUntil([this] { return !dialog_.PanelArea().IsAllZero(); }, 5000));
  QFile file(QStringLiteral(QZ_NMEA_CAPTURES "/mtk-3329.log"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  FeedCapture(dialog_, file.readAll());
  const std::string imei = "356895030123456";
  Dispatch("at+gsn\r\r\n" + imei + "\r\n\r\nOK\r\n");
  dialog_.CheckImei((imei + "\r").c_str());

  const gps::GPS_STATUS gps = Gps().Snapshot();
  // The capture's last lines: $GPRMC,102131.000,A,5129.0620,N,00632.2904,E,0.22,30.68,210211 and
  // $GPGSA,A,2,20,17,23,14,...,1.62,1.31,0.95.
  EXPECT_STREQ(gps.dateText, "2011/02/21");
  EXPECT_STREQ(gps.timeText, "10:21:31");
  EXPECT_STREQ(gps.latText, "51`29.0620'");
  EXPECT_STREQ(gps.fixText, "2D");
  ASSERT_TRUE(gps.rmcValid && gps.gsaValid && gps.gsvValid && gps.ttffKnown);

  const QColor window = dialog_.palette().color(QPalette::Window);
  const QImage background = Render([this](QPainter& dc) { dialog_.DrawPanelBackground(dc); }, window);
  const QImage panel = Render(
      [this](QPainter& dc) {
        dialog_.DrawPanelBackground(dc);
        dialog_.DrawPanel(dc);
        dialog_.DrawImeiBox(dc);
      },
      window);
  ASSERT_TRUE(panel.save(QStringLiteral(QZ_BUILD_DIR "/screenshots/status_panel.png")));

  const TextRow values[] = {{gps.dateText, 260, 60}, {gps.timeText, 260, 80}, {gps.courseText, 260, 100},
                            {gps.speedText, 260, 120}, {gps.fixText, 445, 60}, {gps.hdopText, 445, 80},
                            {gps.pdopText, 445, 100}, {gps.ttffText, 380, 120}, {gps.latText, 280, 140},
                            {gps.lonText, 465, 140}};
  for (const TextRow& value : values) {
    const QRect ink =
        ChangedBox(panel, background, QRect(value.left - 4, value.top - 4, TextWidth(value.text) + 8, 18));
    EXPECT_TRUE(EdgesWithin(ink, TextInkAt(value.text, value.left, value.top), 1))
        << value.text << " drawn at " << Describe(ink);
  }
  int bars = 0;
  for (int k = 0; k < gps::kSatelliteSlots; ++k) {
    const gps::SATELLITE_SLOT& sat = gps.sats[k];
    if (sat.prn[0] == '\0') continue;
    const QPoint barFoot(185 + 35 * k + 7, 209);
    if (sat.snr > 0) {
      EXPECT_EQ(panel.pixelColor(barFoot), sat.used ? kBlue : kRed) << "satellite " << sat.prn;
      ++bars;
    } else {
      EXPECT_EQ(panel.pixelColor(barFoot), background.pixelColor(barFoot)) << "satellite " << sat.prn;
    }
    const QColor pen = sat.snr == 0 ? kRed : sat.used ? kBlue : kGreen;
    EXPECT_GT(CountExactly(panel, QRect(sat.x - 9, sat.y - 7, 18, 14), pen), 0) << "satellite " << sat.prn;
  }
  EXPECT_EQ(bars, 4) << "20, 17, 14 and 23 have a signal, all used";
  EXPECT_EQ(panel.pixelColor(ImeiBox()->geometry().bottomRight()), kBlue) << "the IMEI matched";
  EXPECT_EQ(dialog_.PanelArea(), kPanel) << "placed at the first paint, before any text reached the log pane";

  EXPECT_TRUE(SaveScreenshot(&dialog_, QStringLiteral("main_dialog_with_capture")));
}

}  // namespace
