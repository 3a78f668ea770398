#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/regular_file.h"
#include "platform/utf16.h"

namespace platform {

std::FILE* OpenFileForReading(const char* path) {
  std::FILE* file = _wfopen(Utf16FromUtf8(path).c_str(), L"rb");
  // A name the system refuses (one with '?', '*' or '|') cannot exist: the
  // C runtime says "Invalid argument", the user's words are these.
  constexpr unsigned long kInvalidName = 123, kBadPathName = 161;
  if (file == nullptr && errno == EINVAL && (_doserrno == kInvalidName || _doserrno == kBadPathName)) errno = ENOENT;
  return file;
}

std::FILE* OpenRegularFile(const char* path) {
  std::FILE* file = OpenFileForReading(path);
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
