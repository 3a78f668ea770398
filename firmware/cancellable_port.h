#pragma once
#include <cstdint>

#include "firmware/transfer_port.h"
#include "platform/event.h"

namespace firmware {

// A transfer port that ends the transfer once an event is set: the next read
// or write tells the receiver with CAN CAN and fails with ERR_CANCELLED, as
// does every one after it. Waits go in slices, so the end comes within a slice
// of the event. A packet the sender has begun to write goes out whole first:
// a receiver takes CAN CAN only between packets.
class CancellableTransferPort : public CTransferPort {
 public:
  CancellableTransferPort(CTransferPort& port, platform::Event& cancel) : port_(port), cancel_(cancel) {}

  std::int32_t Open(const char* portName) override { return port_.Open(portName); }
  std::int32_t Configure(std::uint32_t bitsPerSecond) override { return port_.Configure(bitsPerSecond); }
  std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) override;
  std::int32_t Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) override;
  void Close() override { port_.Close(); }

  // True once the transfer was ended by the event.
  bool Cancelled() const { return cancelled_; }

 private:
  // The event is set and no packet is half written.
  bool CancelDue();
  // Sends CAN CAN the first time; ERR_CANCELLED.
  std::int32_t Cancel();
  template <typename Move>
  std::int32_t InSlices(std::uint32_t timeoutMs, Move move);

  CTransferPort& port_;
  platform::Event& cancel_;
  bool midPacket_ = false;  // the last write took only part of what it was given
  bool cancelled_ = false;
};

}  // namespace firmware
