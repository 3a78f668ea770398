// Painting of the GPS status panel and the IMEI box of the main dialog.
//
// Positions are fixed client pixels, whatever the dialog's size: in the
// compact view those below, in the service view the same moved into the
// panel's own area. Rectangles are written left, top, right, bottom, with the
// right and bottom edges just outside; the helpers below turn them into what
// QPainter takes.
#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/main_dlg.h"

namespace app {

namespace {

// The panel's texts are black, whatever pen the shapes around them use.
const QColor kTextColour(0, 0, 0);

// Text format flag: centred between left and right.
constexpr unsigned DT_CENTER = 0x01;

// Writes a text into a rectangle as the layout below expects:
// - a rectangle given with its top below its bottom (or its left beyond its
//   right) is the same rectangle the right way round;
// - every text starts at the top of its rectangle (vertical centring holds
//   for a single line only, and these are laid out as multi-line texts);
// - the text is not clipped to the rectangle: the label and value rectangles
//   are 10 pixels high and the signal columns 15 wide, less than a line or two
//   digits of the dialog's font, and clipping would cut every text in them.
void DrawText(QPainter& dc, const char* text, int left, int top, int right, int bottom, unsigned flags) {
  const QRect rect(std::min(left, right), std::min(top, bottom), std::abs(right - left), std::abs(bottom - top));
  const int alignment = ((flags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
  const QPen shapePen = dc.pen();
  dc.setPen(kTextColour);
  dc.drawText(rect, alignment | Qt::TextDontClip, QString::fromLatin1(text));
  dc.setPen(shapePen);
}

// Texts over whatever lies below, in the dialog's font.
void PrepareText(QPainter& dc, const QFont& font) {
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setFont(font);
}

// Fills left..right-1, top..bottom-1; nothing when the rectangle is empty.
void FillRect(QPainter& dc, int left, int top, int right, int bottom, const QBrush& brush) {
  if (right <= left || bottom <= top) return;
  dc.fillRect(QRect(left, top, right - left, bottom - top), brush);
}

// An ellipse inside the box left..right-1, top..bottom-1: outlined with the
// pen, whose width lies inside the box, and filled with the brush.
void Ellipse(QPainter& dc, int left, int top, int right, int bottom) {
  const qreal inset = dc.pen().widthF() / 2;
  dc.drawEllipse(QRectF(left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset));
}

// The width of the pane's client area: inside its frame, less a scroll bar
// that is showing.
int ClientWidth(const QAbstractScrollArea& pane) {
  int width = pane.contentsRect().width();
  if (pane.verticalScrollBar()->isVisibleTo(&pane)) width -= pane.verticalScrollBar()->width();
  return width;
}

struct TextRow {
  const char* text;
  int left, top, right, bottom;
};

// The labels, in drawing order; each rectangle is written with its top below its bottom.
constexpr TextRow kLabels[] = {
    {"Date:", 185, 70, 220, 60},    {"Time:", 185, 90, 220, 80},   {"Direction:", 185, 110, 240, 100},
    {"Speed:", 185, 130, 230, 120}, {"Status:", 380, 70, 425, 60}, {"HDOP:", 380, 90, 425, 80},
    {"PDOP:", 380, 110, 425, 100},  {"Lat:", 185, 150, 215, 140},  {"Lon:", 380, 150, 425, 140},
};

// Signal bar column k: 15 pixels wide at a pitch of 35, its bar standing on
// the chart's base line, its number in the 50 rows below.
constexpr int kBarPitch = 35;
constexpr int kBarWidth = 15;
constexpr int kNumberRows = 50;
constexpr int kSnrRows = 20;  // the SNR stands in the bar's lowest rows

// Where the panel's parts stand.
struct PanelParts {
  QPoint textShift;    // added to every label and value rectangle
  QPoint skyAt;        // the sky bitmap's top-left corner
  QPoint barOrigin;    // left edge of signal column 0, and the chart's base line
  QPoint circleShift;  // added to the satellites' positions
};

// The compact view's: the panel's fixed places, the sky bitmap at the left of
// the panel rectangle.
PanelParts CompactParts(const PanelRect& panel) { return {{0, 0}, {panel.left, 150}, {185, 210}, {0, 0}}; }

// The service view's: the texts at the top of its area, the sky bitmap below
// them on the left with the satellites on it (zenith at its centre), the
// chart to its right.
PanelParts ServiceParts(const PanelRect& panel, const QSize& sky) {
  const QPoint skyAt(panel.left + 8, panel.top + 112);
  const QPoint skyCentre = skyAt + QPoint(sky.width() / 2, sky.height() / 2);
  return {QPoint(panel.left + 8, panel.top + 10) - QPoint(185, 60), skyAt,
          QPoint(skyAt.x() + sky.width() + 17, skyCentre.y() + 18), skyCentre - QPoint(gps::kSkyCentreX, gps::kSkyCentreY)};
}

PanelParts PartsOf(bool serviceView, const PanelRect& panel, const QPixmap& sky) {
  return serviceView ? ServiceParts(panel, sky.size()) : CompactParts(panel);
}

// The tallest bars: a used satellite's solid bar, and the outline of one not used.
constexpr int kUsedBarMax = 50;
constexpr int kUnusedBarMax = 49;

}  // namespace

void CMainDlg::OnPaint(QPainter& dc) {
  if (isMinimized()) {
    // Qt has erased the background before the paint; only the icon is drawn.
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const int x = (width() - iconSize + 1) / 2;
    const int y = (height() - iconSize + 1) / 2;
    dc.drawPixmap(x, y, m_hIcon.pixmap(iconSize, iconSize));
    return;
  }
  DrawPanelBackground(dc);
  DrawPanel(dc);
  DrawImeiBox(dc);
}

void CMainDlg::DrawPanelBackground(QPainter& dc) {
  if (m_panelRect.top == 0) {
    const int logWidth = ClientWidth(*m_richLog);
    m_panelRect.left = (width() - logWidth) / 2;
    m_panelRect.top = 150;
    m_panelRect.right = m_panelRect.left + logWidth;
    m_panelRect.bottom = m_bmpSky.height() + 190;
  }
  const PanelRect& panel = m_panelRect;
  FillRect(dc, panel.left, panel.top, panel.right, panel.bottom, m_brWhite);
  dc.drawPixmap(PartsOf(serviceView_, panel, m_bmpSky).skyAt, m_bmpSky);
}

void CMainDlg::DrawPanel(QPainter& dc) {
  dc.setRenderHint(QPainter::Antialiasing, false);
  PrepareText(dc, font());
  dc.setBrush(m_brWhite);  // what the ellipses are filled with

  const PanelParts parts = PartsOf(serviceView_, m_panelRect, m_bmpSky);
  const auto row = [&](const char* text, int left, int top, int right, int bottom) {
    const QPoint d = parts.textShift;
    DrawText(dc, text, left + d.x(), top + d.y(), right + d.x(), bottom + d.y(), 0);
  };
  for (const TextRow& label : kLabels) row(label.text, label.left, label.top, label.right, label.bottom);

  const gps::GPS_STATUS gps = m_session->m_gps.Snapshot();
  row(gps.dateText, 260, 70, 375, 60);
  row(gps.timeText, 260, 90, 375, 80);
  if (gps.rmcValid) {
    row(gps.courseText, 260, 110, 375, 100);
    row(gps.speedText, 260, 130, 375, 120);
    row(gps.latHemisphere, 260, 150, 275, 140);
    row(gps.latText, 280, 150, 375, 140);
    row(gps.lonHemisphere, 445, 150, 460, 140);
    row(gps.lonText, 465, 150, 575, 140);
  }
  if (gps.gsaValid) {
    row(gps.fixText, 445, 70, 575, 60);
    row(gps.hdopText, 445, 90, 575, 80);
    row(gps.pdopText, 445, 110, 575, 100);
    // The time to first fix stands in the label column of the speed row.
    if (gps.ttffKnown) row(gps.ttffText, 380, 130, 425, 120);
  }
  if (!gps.gsvValid) return;

  const int base = parts.barOrigin.y();
  for (int k = 0; k < gps::kSatelliteSlots; ++k) {
    const gps::SATELLITE_SLOT& sat = gps.sats[k];
    if (sat.prn[0] == '\0') continue;
    const int left = parts.barOrigin.x() + kBarPitch * k;
    const int right = left + kBarWidth;
    const int x = sat.x + parts.circleShift.x();
    const int y = sat.y + parts.circleShift.y();
    const QPen previousPen = dc.pen();
    if (sat.snr == 0) {
      dc.setPen(m_penRed);
    } else if (sat.used) {
      const int h = std::min(sat.snr, kUsedBarMax);
      FillRect(dc, left, base - h, right, base, m_brBlue);
      dc.setPen(m_penBlue);
    } else {
      // A red outline one pixel wide with white inside.
      const int h = std::min(sat.snr, kUnusedBarMax);
      FillRect(dc, left, base - h - 1, right, base, m_brRed);
      FillRect(dc, left + 1, base - h, right - 1, base - 1, m_brWhite);
      dc.setPen(m_penGreen);
    }
    Ellipse(dc, x - 9, y - 7, x + 9, y + 7);
    DrawText(dc, sat.prn, x - 9, y - 7, x + 9, y + 7, DT_CENTER);
    dc.setPen(previousPen);
    if (sat.snr != 0) {
      char snr[16];
      std::snprintf(snr, sizeof snr, "%d", sat.snr);
      DrawText(dc, snr, left, base - kSnrRows, right, base, 0);
    }
    DrawText(dc, sat.prn, left, base, right, base + kNumberRows, 0);
  }
}

// Only the panel's rectangle; nothing before its first paint has placed it.
void CMainDlg::PanelChanged() {
  const PanelRect& r = m_panelRect;
  if (!r.IsAllZero()) update(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void CMainDlg::DrawImeiBox(QPainter& dc) {
  // The hidden box 1020 lends its place in the client area and its text.
  const QRect box = m_editImei->geometry();
  const int state = m_session->m_imeiState;
  const QBrush& fill = state == 1 ? m_brBlue : state == 2 ? m_brRed : m_brWhite;
  FillRect(dc, box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), fill);
  PrepareText(dc, font());
  DrawText(dc, m_editImei->text().toLatin1().constData(), box.left(), box.top(), box.left() + box.width(),
           box.top() + box.height(), 0);
}

}  // namespace app
