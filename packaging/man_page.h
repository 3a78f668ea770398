#pragma once
#include <string>
#include <string_view>

namespace packaging {

// The manual page qz380test(1) in roff: its synopsis and options come from
// the table that --help prints (cli/usage.h), the other sections from
// here. `date` (YYYY-MM-DD) and `version` go into its title line.
std::string ManPage(std::string_view version, std::string_view date);

}  // namespace packaging
