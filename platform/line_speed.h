#pragma once
#include <cstdint>

namespace platform {

// Sets input and output speed of a terminal to any rate the driver accepts
// (standard or not). Other termios fields are left as they are. Returns 0 or an
// errno value; EINVAL also when the driver kept a different speed.
int SetTerminalSpeed(int fd, std::uint32_t bitsPerSecond);

// The output speed in bits per second, or 0 when it cannot be read.
std::uint32_t GetTerminalSpeed(int fd);

}  // namespace platform
