#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The whole of a regular file of at most `limit` bytes: a profile, a recipe.
// Nothing, with *error "PATH: why", when it is no regular file, cannot be
// read, or is larger ("larger than a WHAT can be (N KiB)"). Opening never
// waits (see OpenRegularFile).
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, const char* what,
                                         std::string* error);

}  // namespace platform
