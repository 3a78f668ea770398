#pragma once
#include <optional>
#include <string>

namespace platform {

// The longest port name a user may give; longer names are refused like a port
// that does not exist.
constexpr std::size_t kMaxPortNameLength = 59;

// Maps a port name as the user sees it to a device path: an alias first, then
// the system's rule (platform/port_paths.h: COM3 is /dev/ttyS2 on Linux,
// \\.\COM3 on Windows). Empty when the name is too long.
std::optional<std::string> DevicePathForPort(const std::string& name);

// Makes NAME open PATH from now on (for example COM1 -> /dev/ttyUSB1, or on
// Windows COM1 -> COM7).
void SetPortAlias(const std::string& name, const std::string& path);
void ClearPortAliases();

}  // namespace platform
