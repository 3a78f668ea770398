#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace platform {

std::FILE* OpenFileForReading(const char* path) { return std::fopen(path, "rb"); }

std::FILE* OpenRegularFile(const char* path) {
  // On a regular file the flag has no effect.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::FILE* file = nullptr;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

std::int64_t FileLength(std::FILE* file) {
  if (::fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t end = ::ftello(file);
  if (::fseeko(file, 0, SEEK_SET) != 0) return -1;
  return end;
}

}  // namespace platform
