#pragma once
#include <string>

#include "firmware/transfer_port.h"
#include "platform/serial_port.h"

namespace firmware {

// The transfer port over a serial device, named as the main window names ports
// ("COM3", an alias or a device path, up to 59 characters). Opened exclusively.
// Reads and writes poll in slices of at most 10 ms; a slice ends early once the
// port can move bytes, so a byte is taken as soon as it arrives.
class CComTransferPort : public CTransferPort {
 public:
  CComTransferPort() = default;
  CComTransferPort(const CComTransferPort&) = delete;
  CComTransferPort& operator=(const CComTransferPort&) = delete;

  std::int32_t Open(const char* portName) override;
  std::int32_t Configure(std::uint32_t bitsPerSecond) override;
  std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) override;
  std::int32_t Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) override;
  void Close() override;
  ~CComTransferPort() override;

  // After a failed Open: why, in one line for the user.
  const std::string& WhyNotOpened() const { return whyNotOpened_; }
  // True once the device has gone away while open, also after Close.
  bool IsLost();

 private:
  platform::PortHandle handle;
  std::string whyNotOpened_;
  bool lost_ = false;  // what the handle said when it was closed
};

}  // namespace firmware
