#include "station/station_window.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QTextDocument>
#include <QVBoxLayout>

namespace station {

namespace {

// No is the default answer: the Enter that ends a label scanned while the
// question is open must not unlock the recipe.
bool AskToUnlock(QWidget* owner) {
  return QMessageBox::question(owner, QStringLiteral("Unlock the recipe"),
                               QStringLiteral("The recipe is locked so that every unit is tested alike. Unlock it? "
                                              "Every record from now on says that it was unlocked."),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString ChooseRecipe(QWidget* owner) {
  return QFileDialog::getOpenFileName(owner, QStringLiteral("Open a recipe"), QString(),
                                      QStringLiteral("Recipes (*.ini);;All Files (*)"));
}

}  // namespace

StationWindow::StationWindow(StationOptions options, QWidget* parent)
    : QWidget(parent),
      recipe_(new QLabel(this)),
      counts_(new QLabel(this)),
      overflow_(new QLabel(this)),
      notice_(new QLabel(this)),
      empty_(new QLabel(QStringLiteral("Plug in a tracker's cable: its unit starts by itself."), this)),
      unlock_(new QPushButton(QStringLiteral("Unlock"), this)),
      recipeText_(new QPlainTextEdit(this)),
      confirm_(AskToUnlock),
      chooseRecipe_(ChooseRecipe) {
  setWindowTitle(QStringLiteral("QZ380Test line station"));
  station_ = std::make_unique<Station>(std::move(options), [this] { ShowState(); });
  ShowRecipeText();
  recipeText_->setReadOnly(true);
  // Four lines of the recipe, the rest a scroll away: the room is the tiles'.
  recipeText_->setMaximumHeight(recipeText_->fontMetrics().lineSpacing() * 4 +
                                2 * (recipeText_->frameWidth() + static_cast<int>(recipeText_->document()->documentMargin())));
  QFont big = counts_->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  counts_->setFont(big);
  overflow_->setStyleSheet(QStringLiteral("color: red"));
  notice_->setStyleSheet(QStringLiteral("color: red"));
  notice_->setVisible(false);
  // The recipe's name and a notice carry outside text (a scanned label, a
  // file's error): shown as it came, never taken for markup.
  recipe_->setTextFormat(Qt::PlainText);
  notice_->setTextFormat(Qt::PlainText);
  empty_->setAlignment(Qt::AlignCenter);
  connect(unlock_, &QPushButton::clicked, this, &StationWindow::OnUnlock);

  auto* header = new QHBoxLayout;
  header->addWidget(recipe_, 1);
  header->addWidget(unlock_);
  header->addWidget(counts_);
  auto* grid = new QGridLayout;
  for (int i = 0; i < kMaxTiles; ++i) {
    auto* tile = new SlotTile(this);
    tile->setVisible(false);
    grid->addWidget(tile, i / kColumns, i % kColumns);
    tiles_.push_back(tile);
  }
  for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
  grid->setSpacing(4);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  layout->addLayout(header);
  layout->addWidget(recipeText_);
  layout->addWidget(overflow_);
  layout->addWidget(notice_);
  layout->addLayout(grid, 1);
  layout->addWidget(empty_, 1);
  resize(1340, 700);
  scanner_ = std::make_unique<app::KeyboardLabelScanner>(
      this, [] { return true; },
      [this](const std::string& label) {
        if (!station_->LabelScanned(label)) ShowNotice("Label " + label + ": no unit is waiting for one");
      });
  ShowState();
}

void StationWindow::ShowNotice(const std::string& text) {
  notice_->setText(QString::fromStdString(text));
  notice_->setVisible(true);
}

void StationWindow::ShowRecipeText() {
  QFile file(QString::fromStdString(station_->RecipeFile()));
  recipeText_->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

void StationWindow::OnUnlock() {
  if (station_->Unlocked()) return OnOpenRecipe();
  if (!confirm_(this)) return;
  station_->Unlock();
  unlock_->setText(QStringLiteral("Open recipe..."));
  ShowState();
}

// A recipe refused says why, and the station goes on with the one it had.
void StationWindow::OnOpenRecipe() {
  const QString chosen = chooseRecipe_(this);
  if (chosen.isEmpty()) return;
  std::string error;
  std::optional<unit::Recipe> recipe = unit::ReadRecipe(chosen.toStdString(), &error);
  if (!recipe) return ShowNotice(error);
  station_->UseRecipe(chosen.toStdString(), std::move(*recipe));
  ShowRecipeText();
  notice_->setVisible(false);
}

void StationWindow::ShowState() {
  const unit::Recipe& recipe = station_->Recipe();
  recipe_->setText(QStringLiteral("Recipe: %1  (SHA-256 %2...)  %3")
                       .arg(QString::fromStdString(recipe.name), QString::fromStdString(recipe.sha256.substr(0, 12)),
                            station_->Unlocked() ? QStringLiteral("UNLOCKED") : QStringLiteral("locked")));
  counts_->setText(QStringLiteral("Today: %1 passed, %2 failed").arg(station_->Passes()).arg(station_->Fails()));
  const auto& units = station_->Slots();
  const Clock::time_point now = Clock::now();
  // The hint goes before the tiles come: a window asked for room for both
  // at once would grow for good.
  if (!units.empty()) empty_->setVisible(false);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setVisible(i < units.size());
    if (i < units.size()) tiles_[i]->Show(*units[i], now);
  }
  empty_->setVisible(units.empty());
  // Cables beyond the slots start no unit; units beyond the tiles (a slot
  // plugged in again before its old unit has ended) are not shown.
  QStringList beyond;
  if (const int untested = station_->CablesBeyondSlots(); untested > 0) {
    beyond << (untested == 1 ? QStringLiteral("1 cable beyond the %1 slots waits untested until a slot is free")
                             : QStringLiteral("%2 cables beyond the %1 slots wait untested until a slot is free").arg(untested))
                  .arg(station_->MaxSlots());
  }
  if (units.size() > tiles_.size()) {
    beyond << QStringLiteral("%1 more units than tiles are not shown").arg(units.size() - tiles_.size());
  }
  overflow_->setVisible(!beyond.isEmpty());
  overflow_->setText(beyond.join(QStringLiteral("; ")));
}

}  // namespace station
