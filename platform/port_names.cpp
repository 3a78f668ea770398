#include "platform/port_names.h"

#include <map>
#include <mutex>

#include "platform/port_paths.h"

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

}  // namespace

std::optional<std::string> DevicePathForPort(const std::string& name) {
  if (name.size() > kMaxPortNameLength) return std::nullopt;
  {
    std::lock_guard guard(AliasLock());
    if (auto it = Aliases().find(name); it != Aliases().end()) return AliasDevicePath(it->second);
  }
  return SystemDevicePath(name);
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
