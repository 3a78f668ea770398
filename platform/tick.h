#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, truncated to 32 bits, so it wraps
// after about 49.7 days; differences are taken in unsigned 32-bit arithmetic.
std::uint32_t GetTickCount();

void Sleep(std::uint32_t milliseconds);

}  // namespace platform
