#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace records {

// What a firmware update's record says of its image file.
struct FileDigest {
  std::int64_t size = 0;
  std::string sha256;  // lower-case hex
};

// Reads the whole file; nothing when it cannot be read or is no regular file. It takes as long as
// reading the image does: for the update's worker, not for a session's call.
std::optional<FileDigest> DigestFile(const std::string& path);

}  // namespace records
