#include "firmware/block_source.h"

#include <algorithm>

#include "firmware/send_file.h"
#include "firmware/transfer_result.h"

namespace firmware {

std::int32_t CFileBlockSource::Read(void* buffer, std::int32_t maxCount) {
  const int percent =
      size > 0 ? static_cast<int>(static_cast<std::uint64_t>(sent) * 100 / static_cast<std::uint64_t>(size)) : 0;
  std::fprintf(TransferLines(), "%8d bytes of %d - %3d%%\r", static_cast<int>(sent), static_cast<int>(size), percent);
  std::fflush(TransferLines());
  if (progress != nullptr) progress->OnProgress(sent, size);

  const std::int32_t wanted = std::min(maxCount, size - sent);
  const std::size_t count = wanted > 0 ? std::fread(buffer, 1, static_cast<std::size_t>(wanted), file) : 0;
  if (count == 0) {
    if (sent != size) return ERR_SOURCE;
    // More bytes past the size taken at the start mean the file was rewritten
    // while it went out: the tracker got pieces of two images, and without the
    // end of the batch it does not take them.
    return std::fgetc(file) == EOF ? 0 : ERR_SOURCE;
  }
  sent += static_cast<std::int32_t>(count);
  return static_cast<std::int32_t>(count);
}

}  // namespace firmware
