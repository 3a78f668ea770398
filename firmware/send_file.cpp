#include "firmware/send_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "firmware/block_sender.h"
#include "firmware/transfer_result.h"
#include "platform/regular_file.h"

namespace firmware {

namespace {

std::FILE* g_transferLines = stdout;

// The file's length, or -1 when it cannot be taken or does not fit the
// 32-bit size the transfer counts in.
std::int64_t ImageSize(std::FILE* file) {
  const std::int64_t length = platform::FileLength(file);
  return length <= INT32_MAX ? length : -1;
}

}  // namespace

void SetTransferLines(std::FILE* out) { g_transferLines = out; }

std::FILE* TransferLines() { return g_transferLines; }

bool ImageCanBeSent(const char* path, std::string* whyNot) {
  const auto refuse = [&](const std::string& reason) {
    if (whyNot != nullptr) *whyNot = std::string(path) + ": " + reason;
    return false;
  };
  errno = 0;
  std::FILE* file = platform::OpenRegularFile(path);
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
  std::FILE* file = platform::OpenRegularFile(path);
  if (file == nullptr) return 1;
  const std::int64_t size = ImageSize(file);
  if (size < 0) {
    std::fclose(file);
    return 1;
  }
  std::fprintf(g_transferLines, "Sending %s...\n", path);
  CFileBlockSource source(file, static_cast<std::int32_t>(size), progress);
  CBlockSender sender(port);
  const std::int32_t result =
      sender.SendBatch(path, static_cast<std::uint32_t>(size), &source, kHandshakeTimeoutMs);
  *code = result;
  if (result >= 0) std::fprintf(g_transferLines, "\nSent OK\n");
  std::fflush(g_transferLines);
  std::fclose(file);
  return result < 0 ? 1 : 0;
}

}  // namespace firmware
