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
// unit that has waited longest for one.
class StationWindow : public QWidget {
 public:
  static constexpr int kColumns = 4;
  static constexpr int kMaxTiles = 16;

  StationWindow(StationOptions options, QWidget* parent = nullptr);

  // How "Unlock" asks the user; a question box unless replaced.
  using Confirm = std::function<bool(QWidget* owner)>;
  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

  Station& Logic() { return *station_; }
  // A line in red under the recipe: what the records tell (a station file
  // that cannot be written, a server that does not answer).
  void ShowNotice(const std::string& text);
  const std::vector<SlotTile*>& Tiles() const { return tiles_; }

 private:
  void ShowState();
  void OnUnlock();

  std::unique_ptr<Station> station_;
  QLabel* recipe_;
  QLabel* counts_;
  QLabel* overflow_;
  QLabel* notice_;
  QPushButton* unlock_;
  QPlainTextEdit* recipeText_;
  std::vector<SlotTile*> tiles_;
  Confirm confirm_;
  std::unique_ptr<KeyboardLabelScanner> scanner_;
};

}  // namespace station
