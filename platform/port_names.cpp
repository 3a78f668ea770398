#include "platform/port_names.h"

#include <cctype>
#include <map>
#include <mutex>

namespace platform {
namespace {

std::mutex& AliasLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, std::string>& Aliases() {
  static std::map<std::string, std::string> aliases;
  return aliases;
}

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

std::optional<std::string> DevicePathForPort(const std::string& name) {
  if (name.size() > kMaxPortNameLength) return std::nullopt;
  {
    std::lock_guard guard(AliasLock());
    if (auto it = Aliases().find(name); it != Aliases().end()) return it->second;
  }
  if (unsigned long n = ComPortNumber(name); n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  if (!name.empty() && name[0] == '/') return name;
  return "/dev/" + name;
}

void SetPortAlias(const std::string& name, const std::string& path) {
  std::lock_guard guard(AliasLock());
  Aliases()[name] = path;
}

void ClearPortAliases() {
  std::lock_guard guard(AliasLock());
  Aliases().clear();
}

}  // namespace platform
