#include "firmware/cancellable_port.h"

#include <algorithm>

#include "firmware/block_sender.h"
#include "firmware/transfer_result.h"

namespace firmware {

namespace {

constexpr std::uint32_t kSliceMs = 50;
constexpr std::uint32_t kCancelWriteMs = 1000;

}  // namespace

bool CancellableTransferPort::CancelDue() {
  return cancelled_ || (!midPacket_ && cancel_.Wait(0) == platform::kEventSignalled);
}

std::int32_t CancellableTransferPort::Cancel() {
  if (!cancelled_) {
    cancelled_ = true;
    const std::uint8_t cancel[] = {ymodem::CAN, ymodem::CAN};
    for (std::int32_t sent = 0; sent < 2;) {
      const std::int32_t n = port_.Write(cancel + sent, 2 - sent, kCancelWriteMs);
      if (n <= 0) break;
      sent += n;
    }
  }
  return ERR_CANCELLED;
}

// Moves bytes in slices of the time-out until some move, the move fails or the
// time is used up. A slice that moved nothing took its whole time, as the port
// promises, so this holds on any clock the port keeps.
template <typename Move>
std::int32_t CancellableTransferPort::InSlices(std::uint32_t timeoutMs, Move move) {
  for (std::uint32_t left = timeoutMs;;) {
    if (CancelDue()) return Cancel();
    const std::uint32_t slice = std::min(left, kSliceMs);
    const std::int32_t n = move(slice);
    if (n != 0 || slice == left) return n;
    left -= slice;
  }
}

std::int32_t CancellableTransferPort::Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) {
  return InSlices(timeoutMs, [&](std::uint32_t slice) {
    const std::int32_t n = port_.Write(buffer, count, slice);
    if (n > 0) midPacket_ = n < count;
    return n;
  });
}

std::int32_t CancellableTransferPort::Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) {
  return InSlices(timeoutMs, [&](std::uint32_t slice) { return port_.Read(buffer, count, slice); });
}

}  // namespace firmware
