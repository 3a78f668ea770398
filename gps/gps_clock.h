#pragma once
#include <cstdint>
#include <functional>

#include "platform/tick.h"

namespace gps {

// The tick count and pauses that the parsers and the line dispatch use. A live
// session takes the system's; the offline decoder makes no pauses, and tests
// supply their own to see the pauses without waiting for them.
struct GpsClock {
  std::function<std::uint32_t()> tick = platform::GetTickCount;
  // Empty: make no pauses.
  std::function<void(std::uint32_t milliseconds)> pause = platform::Sleep;

  void Pause(std::uint32_t milliseconds) const {
    if (pause) pause(milliseconds);
  }
};

}  // namespace gps
