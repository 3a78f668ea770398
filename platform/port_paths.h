#pragma once
#include <string>

namespace platform {

// The system's rules for port names (port_paths_posix.cpp, port_paths_win32.cpp).

// The device a port name opens when it is no alias. Linux: "COMn" (any case,
// n >= 1) is /dev/ttyS(n-1), a name starting with "/" stands as it is, any
// other name is /dev/NAME. Windows: a name starting with "\\" stands as it
// is, any other name (COM12 among them) is "\\.\NAME", which reaches ports
// above COM9 too.
std::string SystemDevicePath(const std::string& name);

// The device the PATH of an alias (--port NAME=PATH) opens. Linux: the path
// as it is. Windows: a port name there ("COM7") means its device, as a name does.
std::string AliasDevicePath(const std::string& path);

// True when the text holds a separator of the system's paths ('/', on
// Windows '\' as well): then it is a path, never a port name.
bool HasPathSeparator(const std::string& text);

}  // namespace platform
