#pragma once
#include <cstdint>
#include <cstdio>

namespace firmware {

// Told how far a transfer has got, before every read of the image.
class ITransferProgress {
 public:
  virtual void OnProgress(std::int32_t sent, std::int32_t total) = 0;

 protected:
  ~ITransferProgress() = default;
};

// Where the bytes of the file being sent come from.
class CBlockSource {
 public:
  // Bytes read, 0 at a clean end, ERR_SOURCE at an early end or a failed read.
  virtual std::int32_t Read(void* buffer, std::int32_t maxCount) = 0;
  virtual ~CBlockSource() = default;
};

// Reads an open image file as raw bytes. Before every read it prints the
// progress line where the transfer's lines go, standard output unless set
// (SetTransferLines), and tells the observer, if any. It never
// hands out more than the size taken at the start, so the blocks always match
// the size in the header. Neither opens nor closes the file.
class CFileBlockSource : public CBlockSource {
 public:
  CFileBlockSource(std::FILE* file, std::int32_t size, ITransferProgress* progress = nullptr)
      : file(file), size(size), progress(progress) {}

  std::int32_t Read(void* buffer, std::int32_t maxCount) override;

  std::FILE* file;
  std::int32_t size;      // total length, taken before the transfer
  std::int32_t sent = 0;  // bytes handed out so far
  ITransferProgress* progress;
};

}  // namespace firmware
