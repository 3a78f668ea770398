#include "firmware/send_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "firmware/block_sender.h"

namespace {

// Opens the image as raw bytes; null when it cannot be read as a file.
std::FILE* OpenImage(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// The file's length, or -1 when it cannot be taken or does not fit the
// 32-bit size the transfer counts in.
std::int64_t ImageSize(std::FILE* file) {
  if (::fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t end = ::ftello(file);
  if (::fseeko(file, 0, SEEK_SET) != 0) return -1;
  return end >= 0 && end <= INT32_MAX ? end : -1;
}

}  // namespace

int SendFile(CTransferPort* port, const char* path, ITransferProgress* progress) {
  std::FILE* file = OpenImage(path);
  if (file == nullptr) return 1;
  const std::int64_t size = ImageSize(file);
  if (size < 0) {
    std::fclose(file);
    return 1;
  }
  std::printf("Sending %s...\n", path);
  CFileBlockSource source(file, static_cast<std::int32_t>(size), progress);
  CBlockSender sender(port);
  const std::int32_t result =
      sender.SendBatch(path, static_cast<std::uint32_t>(size), &source, kHandshakeTimeoutMs);
  if (result >= 0) std::printf("\nSent OK\n");
  std::fflush(stdout);
  std::fclose(file);
  return result < 0 ? 1 : 0;
}
