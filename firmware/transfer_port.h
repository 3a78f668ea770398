#pragma once
#include <cstdint>

namespace firmware {

// The serial port as the block sender sees it. Calling order: Open, Configure,
// any number of Write and Read, Close, destructor. Results are 0 (or a count)
// on success and a negative code of firmware/transfer_result.h on failure.
class CTransferPort {
 public:
  // 0, ERR_PORT, ERR_PORT_NOT_FOUND or ERR_PORT_ACCESS.
  virtual std::int32_t Open(const char* portName) = 0;
  // Sets the speed, 8 data bits, no parity, one stop bit. 0, ERR_PORT or ERR_PORT_SETTINGS.
  virtual std::int32_t Configure(std::uint32_t bitsPerSecond) = 0;
  // Bytes written (at least 1, possibly fewer than asked), 0 when nothing could
  // be written within the time-out, or ERR_PORT_WRITE.
  virtual std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) = 0;
  // Bytes read (at least 1), 0 when nothing arrived within the time-out, or ERR_PORT_READ.
  virtual std::int32_t Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) = 0;
  // Harmless when not open.
  virtual void Close() = 0;
  virtual ~CTransferPort() = 0;
};

inline CTransferPort::~CTransferPort() = default;

}  // namespace firmware
