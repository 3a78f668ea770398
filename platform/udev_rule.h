#pragma once
#include <filesystem>

namespace platform {

// The udev rule the package installs for the PL2303 cables the tool accepts:
// ModemManager leaves them alone and the user at the seat may open them.
inline constexpr char kCableRuleName[] = "60-qz380test.rules";
inline constexpr char kCableRulePath[] = "/usr/lib/udev/rules.d/60-qz380test.rules";

// True when udev reads the rule: the first file of its name in udev's rule
// folders (/etc, /run, /usr/local/lib, /usr/lib, /lib, in that order; the
// first found hides the others) is one with rules in it, not an empty file
// or a link to /dev/null, which is how an administrator turns a rule off.
// `root` stands for / (tests give a folder of their own).
bool CableRuleInstalled(const std::filesystem::path& root = "/");

}  // namespace platform
