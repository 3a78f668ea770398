#pragma once
#include <optional>
#include <string>

namespace platform {

// The longest port name a user may give; longer names are refused like a port
// that does not exist.
constexpr std::size_t kMaxPortNameLength = 59;

// Maps a port name as the user sees it to a device path: an alias first, then
// "COMn" (any case, n >= 1) to /dev/ttyS(n-1), a name starting with "/" as it
// stands, any other name to /dev/NAME. Empty when the name is too long.
std::optional<std::string> DevicePathForPort(const std::string& name);

// Makes NAME open PATH from now on (for example COM1 -> /dev/ttyUSB1).
void SetPortAlias(const std::string& name, const std::string& path);
void ClearPortAliases();

}  // namespace platform
