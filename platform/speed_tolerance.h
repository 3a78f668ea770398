#pragma once
#include <cstdint>

namespace platform {

// Drivers round a speed to the nearest rate their divisor allows; one they
// cannot come within 3% of (an error that breaks 8N1 framing) counts as
// refused.
constexpr bool SpeedKept(std::uint32_t asked, std::uint32_t kept) {
  const std::uint32_t error = kept > asked ? kept - asked : asked - kept;
  return error <= asked / 33;
}

}  // namespace platform
