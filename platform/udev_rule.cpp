#include "platform/udev_rule.h"

#include <system_error>

namespace platform {

bool CableRuleInstalled(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  static constexpr const char* kFolders[] = {"etc/udev/rules.d", "run/udev/rules.d", "usr/local/lib/udev/rules.d",
                                             "usr/lib/udev/rules.d", "lib/udev/rules.d"};
  for (const char* folder : kFolders) {
    const fs::path file = root / folder / kCableRuleName;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) continue;
    if (fs::is_symlink(fs::symlink_status(file, error)) && fs::read_symlink(file, error) == "/dev/null") return false;
    return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 && !error;
  }
  return false;
}

}  // namespace platform
