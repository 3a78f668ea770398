#include "platform/port_paths.h"

#include <cctype>

namespace platform {
namespace {

// The n of "COMn", or 0 when the name is not of that form.
unsigned long ComPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 12) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  unsigned long n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return n;
}

}  // namespace

std::string SystemDevicePath(const std::string& name) {
  if (unsigned long n = ComPortNumber(name); n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  if (!name.empty() && name[0] == '/') return name;
  return "/dev/" + name;
}

std::string AliasDevicePath(const std::string& path) { return path; }

bool HasPathSeparator(const std::string& text) { return text.find('/') != std::string::npos; }

}  // namespace platform
