#pragma once
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/keyboard_label_scanner.h"
#include "station/slot_tile.h"
#include "station/station.h"

namespace station {

// The line station's window: the recipe, shown and locked, the day's passes
// and fails, and a tile for each slot, up to 16 in a grid that fits a
// 1366 x 768 screen. A label typed by a keyboard-style scanner goes to the
// unit plugged in first of those still to be given one.
class StationWindow : public QWidget {
 public:
  static constexpr int kColumns = 4;
  static constexpr int kMaxTiles = kMaxSlots;

  StationWindow(StationOptions options, QWidget* parent = nullptr);

  // How "Unlock" asks the user, and how "Open recipe..." (which it offers
  // then) asks for the file (empty: cancelled); a question box and Qt's file
  // dialog unless replaced.
  using Confirm = std::function<bool(QWidget* owner)>;
  using RecipeChooser = std::function<QString(QWidget* owner)>;
  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  void SetRecipeChooser(RecipeChooser chooser) { chooseRecipe_ = std::move(chooser); }

  Station& Logic() { return *station_; }
  // A line in red under the recipe: what the records tell (a station file
  // that cannot be written, a server that does not answer), or a label no
  // unit took.
  void ShowNotice(const std::string& text);
  const std::vector<SlotTile*>& Tiles() const { return tiles_; }

 private:
  void ShowState();
  void ShowRecipeText();
  void OnUnlock();
  void OnOpenRecipe();

  std::unique_ptr<Station> station_;
  QLabel* recipe_;
  QLabel* counts_;
  QLabel* overflow_;
  QLabel* notice_;
  QLabel* empty_;  // the hint while no cable is plugged in
  QPushButton* unlock_;
  QPlainTextEdit* recipeText_;
  std::vector<SlotTile*> tiles_;
  Confirm confirm_;
  RecipeChooser chooseRecipe_;
  std::unique_ptr<app::KeyboardLabelScanner> scanner_;
};

}  // namespace station
