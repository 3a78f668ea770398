#pragma once
#include <cstdint>

namespace platform {

// Keeps the system's timer at 1 ms while it lives, when the wait it is made
// for is short (below 100 ms), so that a wait of a few milliseconds is not
// stretched to the timer's default tick: 15.6 ms on Windows, where a 10 ms
// slice would become 15.6 ms and a 50 ms poll 62.5 ms. Linux timers need
// nothing of the kind.
class FineTimer {
 public:
  explicit FineTimer(std::uint32_t waitMs);
  ~FineTimer();
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

 private:
  bool raised_ = false;
};

}  // namespace platform
