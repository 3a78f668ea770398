#include "platform/port_paths.h"

namespace platform {

std::string SystemDevicePath(const std::string& name) {
  if (name.rfind("\\\\", 0) == 0) return name;
  return "\\\\.\\" + name;
}

std::string AliasDevicePath(const std::string& path) { return SystemDevicePath(path); }

bool HasPathSeparator(const std::string& text) { return text.find_first_of("/\\") != std::string::npos; }

}  // namespace platform
