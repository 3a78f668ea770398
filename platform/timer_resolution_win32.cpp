#include "platform/timer_resolution.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <timeapi.h>

namespace platform {
namespace {

constexpr std::uint32_t kShortWaitMs = 100;

}  // namespace

// The requests are counted by the system, so waits of several threads may
// overlap; each ends its own.
FineTimer::FineTimer(std::uint32_t waitMs) {
  raised_ = waitMs > 0 && waitMs < kShortWaitMs && timeBeginPeriod(1) == TIMERR_NOERROR;
}

FineTimer::~FineTimer() {
  if (raised_) timeEndPeriod(1);
}

}  // namespace platform
