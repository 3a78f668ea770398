#pragma once
#include <cstdint>

namespace app {

// A rectangle in the main dialog's client pixels.
struct PanelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  bool IsAllZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

}  // namespace app
