#include <sys/stat.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace platform {

std::FILE* OpenRegularFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct _stat64 info {};
  if (_fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG) return file;
  std::fclose(file);
  errno = 0;
  return nullptr;
}

std::int64_t FileLength(std::FILE* file) {
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  const std::int64_t end = _ftelli64(file);
  if (_fseeki64(file, 0, SEEK_SET) != 0) return -1;
  return end;
}

}  // namespace platform
