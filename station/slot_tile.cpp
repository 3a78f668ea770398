#include "station/slot_tile.h"

#include <QGridLayout>

namespace station {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A line of the tile's that never widens it: a text too long for the tile is
// cut, and shown whole when the pointer rests on it.
void ShowLine(QLabel* line, const QString& text, int width) {
  const QString shown = line->fontMetrics().elidedText(text, Qt::ElideRight, width);
  line->setText(shown);
  line->setToolTip(shown == text ? QString() : text);
}

}  // namespace

SlotTile::SlotTile(QWidget* parent)
    : QFrame(parent),
      name_(new QLabel(this)),
      imei_(new QLabel(this)),
      step_(new QLabel(this)),
      elapsed_(new QLabel(this)),
      verdict_(new QLabel(this)),
      reason_(new QLabel(this)),
      progress_(new QProgressBar(this)) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  QFont large = verdict_->font();
  large.setPointSize(large.pointSize() * 2 + 4);
  large.setBold(true);
  verdict_->setFont(large);
  verdict_->setAlignment(Qt::AlignCenter);
  reason_->setAlignment(Qt::AlignCenter);
  elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progress_->setTextVisible(true);
  // The progress bar's row stays while no transfer is under way, so a tile
  // keeps its size from plug-in to verdict.
  QSizePolicy kept = progress_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(kept);
  // A scanned label or a unit's text is shown as it came, never taken for markup.
  for (QLabel* line : {name_, imei_, step_, reason_}) line->setTextFormat(Qt::PlainText);
  for (QLabel* line : {imei_, step_, reason_}) line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  grid->addWidget(name_, 0, 0);
  grid->addWidget(elapsed_, 0, 1);
  grid->addWidget(imei_, 1, 0, 1, 2);
  grid->addWidget(step_, 2, 0, 1, 2);
  grid->addWidget(progress_, 3, 0, 1, 2);
  grid->addWidget(verdict_, 4, 0, 1, 2);
  grid->addWidget(reason_, 5, 0, 1, 2);
  grid->setRowStretch(4, 1);
}

void SlotTile::Show(const Slot& slot, Clock::time_point now) {
  name_->setText(QStringLiteral("Slot ") + Latin1(slot.location));
  name_->setToolTip(Latin1(slot.byPathName.empty() ? slot.port : slot.byPathName));
  const int lineWidth = std::max(width() - 2 * frameWidth() - 12, 80);
  ShowLine(imei_,
           QStringLiteral("IMEI: ") + (slot.imei.empty() ? QStringLiteral("-") : Latin1(slot.imei)) +
               (slot.label.empty() ? QString() : QStringLiteral("   label: ") + Latin1(slot.label)),
           lineWidth);
  QString step = slot.step.empty() ? QString() : QStringLiteral("Step: ") + Latin1(slot.step);
  if (slot.labelWantedSince) step += QStringLiteral(" - scan its label");
  ShowLine(step_, step, lineWidth);
  elapsed_->setText(QStringLiteral("%1 s").arg(static_cast<int>(slot.Elapsed(now))));
  progress_->setVisible(slot.total > 0 && slot.verdict == Slot::Verdict::Running);
  progress_->setRange(0, std::max(slot.total, 1));
  progress_->setValue(slot.sent);
  QPalette colours = palette();
  switch (slot.verdict) {
    case Slot::Verdict::Pass:
      verdict_->setText(QStringLiteral("PASS"));
      colours.setColor(QPalette::Window, QColor(0x2e, 0xa0, 0x43));
      break;
    case Slot::Verdict::Fail:
      verdict_->setText(QStringLiteral("FAIL"));
      colours.setColor(QPalette::Window, QColor(0xd0, 0x2b, 0x2b));
      break;
    case Slot::Verdict::Running:
      verdict_->setText(QStringLiteral("running"));
      colours.setColor(QPalette::Window, palette().color(QPalette::Base));
      break;
  }
  const bool decided = slot.verdict != Slot::Verdict::Running;
  colours.setColor(QPalette::WindowText, decided ? Qt::white : palette().color(QPalette::Text));
  setPalette(colours);
  ShowLine(reason_, Latin1(slot.reason), lineWidth);
}

}  // namespace station
