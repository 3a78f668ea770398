#include "platform/small_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"

namespace platform {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, const char* what,
                                         std::string* error) {
  errno = 0;
  std::FILE* file = OpenRegularFile(path.c_str());
  if (file == nullptr) {
    *error = path + ": " + (errno != 0 ? std::strerror(errno) : "not a regular file");
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; text.size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  if (text.size() > limit) {
    *error = path + ": larger than a " + what + " can be (" + std::to_string(limit / 1024) + " KiB)";
    return std::nullopt;
  }
  return text;
}

}  // namespace platform
