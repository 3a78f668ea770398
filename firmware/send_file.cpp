#include "firmware/send_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "firmware/block_sender.h"
#include "firmware/transfer_result.h"

namespace {

// Opens the image as raw bytes; null when it is no regular file that can be
// read. Opening does not wait: a named pipe without a writer would block a
// plain open for ever (on a regular file the flag has no effect).
std::FILE* OpenImage(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::FILE* file = nullptr;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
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

bool ImageCanBeSent(const char* path, std::string* whyNot) {
  const auto refuse = [&](const std::string& reason) {
    if (whyNot != nullptr) *whyNot = std::string(path) + ": " + reason;
    return false;
  };
  errno = 0;
  std::FILE* file = OpenImage(path);
  if (file == nullptr) return refuse(errno != 0 ? std::strerror(errno) : "not a regular file");
  const std::int64_t size = ImageSize(file);
  std::fclose(file);
  if (size < 0) return refuse("2 GiB or more, larger than a transfer can count");
  std::uint8_t header[ymodem::kHeaderSize];
  if (CBlockSender::BuildHeaderBlock(header, path, static_cast<std::uint32_t>(size)) != 0) {
    return refuse("path too long for the transfer's header block");
  }
  return true;
}

int SendFile(CTransferPort* port, const char* path, ITransferProgress* progress, std::int32_t* code) {
  std::int32_t ignored;
  if (code == nullptr) code = &ignored;
  *code = ERR_SOURCE;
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
  *code = result;
  if (result >= 0) std::printf("\nSent OK\n");
  std::fflush(stdout);
  std::fclose(file);
  return result < 0 ? 1 : 0;
}
