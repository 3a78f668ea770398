#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/block_source.h"
#include "firmware/transfer_result.h"
#include "tests/support/temp_folder.h"

// Image bytes that cover every value, the fill byte included, in no block-sized pattern.
inline std::string TestImage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 23);
  }
  return bytes;
}

// The bytes of a file in memory, handed out like a file source.
class MemorySource : public firmware::CBlockSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int32_t Read(void* buffer, std::int32_t maxCount) override {
    const std::size_t n = std::min(bytes_.size() - offset_, static_cast<std::size_t>(maxCount));
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return static_cast<std::int32_t>(n);
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
};

// A scratch folder removed with everything in it at the end of the test.
class ScratchFolder {
 public:
  const std::string& Path() const { return path_; }
  // Writes a file in the folder and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string full = path_ + "/" + name;
    std::FILE* f = std::fopen(full.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return full;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "rb");
    if (f == nullptr) return bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
  }

 private:
  TempFolder folder_{"qzfw-"};
  const std::string& path_ = folder_.Path();
};
