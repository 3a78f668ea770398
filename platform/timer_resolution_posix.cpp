#include "platform/timer_resolution.h"

namespace platform {

// Linux sleeps and waits are as fine as asked for.
FineTimer::FineTimer(std::uint32_t) {}
FineTimer::~FineTimer() = default;

}  // namespace platform
