// Painting of the GPS status panel and the IMEI box of the main dialog.
//
// Positions are fixed client pixels, whatever the dialog's size. Rectangles
// are written left, top, right, bottom, with the right and bottom edges just
// outside; the helpers below turn them into what QPainter takes.
#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/main_dlg.h"

namespace {

// The panel's texts are black, whatever pen the shapes around them use.
const QColor kTextColour(0, 0, 0);

// Text format flags.
constexpr unsigned DT_CENTER = 0x01;   // centred between left and right
constexpr unsigned DT_VCENTER = 0x04;  // centred between top and bottom, in single-line mode only

// Writes a text into a rectangle as the layout below expects:
// - a rectangle given with its top below its bottom (or its left beyond its
//   right) is the same rectangle the right way round;
// - vertical centring works in single-line mode only, which none of these
//   calls ask for, so every text starts at the top of its rectangle;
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

// Signal bar column k: 15 pixels wide at a pitch of 35, standing on y = 210.
constexpr int kBarTop = 210;
constexpr int kBarBottom = 260;
int BarLeft(int k) { return 185 + 35 * k; }
int BarRight(int k) { return 200 + 35 * k; }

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
  PanelRect panel = g_panelRect.Get();
  if (panel.top == 0) {
    const int logWidth = ClientWidth(*m_richLog);
    panel.left = (width() - logWidth) / 2;
    panel.top = 150;
    panel.right = panel.left + logWidth;
    panel.bottom = m_bmpSky.height() + 190;
    g_panelRect.Set(panel);
  }
  FillRect(dc, panel.left, panel.top, panel.right, panel.bottom, m_brWhite);
  dc.drawPixmap(panel.left, 150, m_bmpSky);
}

void CMainDlg::DrawPanel(QPainter& dc) {
  dc.setRenderHint(QPainter::Antialiasing, false);
  PrepareText(dc, font());
  dc.setBrush(m_brWhite);  // what the ellipses are filled with

  for (const TextRow& label : kLabels)
    DrawText(dc, label.text, label.left, label.top, label.right, label.bottom, DT_VCENTER);

  const GPS_STATUS gps = m_gps.Snapshot();
  DrawText(dc, gps.dateText, 260, 70, 375, 60, DT_VCENTER);
  DrawText(dc, gps.timeText, 260, 90, 375, 80, DT_VCENTER);
  if (gps.rmcValid) {
    DrawText(dc, gps.courseText, 260, 110, 375, 100, DT_VCENTER);
    DrawText(dc, gps.speedText, 260, 130, 375, 120, DT_VCENTER);
    DrawText(dc, gps.latHemisphere, 260, 150, 275, 140, DT_VCENTER);
    DrawText(dc, gps.latText, 280, 150, 375, 140, DT_VCENTER);
    DrawText(dc, gps.lonHemisphere, 445, 150, 460, 140, DT_VCENTER);
    DrawText(dc, gps.lonText, 465, 150, 575, 140, DT_VCENTER);
  }
  if (gps.gsaValid) {
    DrawText(dc, gps.fixText, 445, 70, 575, 60, DT_VCENTER);
    DrawText(dc, gps.hdopText, 445, 90, 575, 80, DT_VCENTER);
    DrawText(dc, gps.pdopText, 445, 110, 575, 100, DT_VCENTER);
    // The time to first fix stands in the label column of the speed row.
    if (gps.ttffKnown) DrawText(dc, gps.ttffText, 380, 130, 425, 120, DT_VCENTER);
  }
  if (!gps.gsvValid) return;

  for (int k = 0; k < kSatelliteSlots; ++k) {
    const SATELLITE_SLOT& sat = gps.sats[k];
    if (sat.prn[0] == '\0') continue;
    const int left = BarLeft(k);
    const int right = BarRight(k);
    const QPen previousPen = dc.pen();
    if (sat.snr == 0) {
      dc.setPen(m_penRed);
    } else if (sat.used) {
      const int h = std::min(sat.snr, kUsedBarMax);
      FillRect(dc, left, kBarTop - h, right, kBarTop, m_brBlue);
      dc.setPen(m_penBlue);
    } else {
      // A red outline one pixel wide with white inside.
      const int h = std::min(sat.snr, kUnusedBarMax);
      FillRect(dc, left, kBarTop - h - 1, right, kBarTop, m_brRed);
      FillRect(dc, left + 1, kBarTop - h, right - 1, kBarTop - 1, m_brWhite);
      dc.setPen(m_penGreen);
    }
    Ellipse(dc, sat.x - 9, sat.y - 7, sat.x + 9, sat.y + 7);
    DrawText(dc, sat.prn, sat.x - 9, sat.y - 7, sat.x + 9, sat.y + 7, DT_CENTER | DT_VCENTER);
    dc.setPen(previousPen);
    if (sat.snr != 0) {
      char snr[16];
      std::snprintf(snr, sizeof snr, "%d", sat.snr);
      DrawText(dc, snr, left, 190, right, kBarTop, 0);
    }
    DrawText(dc, sat.prn, left, kBarTop, right, kBarBottom, 0);
  }
}

void CMainDlg::DrawImeiBox(QPainter& dc) {
  // The hidden box 1020 lends its place in the client area and its text.
  const QRect box = m_editImei->geometry();
  const int state = m_imeiState;
  const QBrush& fill = state == 1 ? m_brBlue : state == 2 ? m_brRed : m_brWhite;
  FillRect(dc, box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), fill);
  PrepareText(dc, font());
  DrawText(dc, m_editImei->text().toLatin1().constData(), box.left(), box.top(), box.left() + box.width(),
           box.top() + box.height(), DT_VCENTER);
}
