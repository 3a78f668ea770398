#include "firmware/com_transfer_port.h"

#include <algorithm>
#include <chrono>

#include "firmware/transfer_result.h"
#include "serial/com_port.h"

namespace firmware {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPollSliceMs = 10;
// Output left from an earlier use of the port goes out first; on a stalled
// line this gives up rather than wait for ever.
constexpr std::uint32_t kDrainLimitMs = 2000;

// Empties the receive side. The transmit side is empty once drained on a real
// port; on a pseudo-terminal a transmit purge would also drop what an earlier
// handle wrote and the peer has not yet taken, such as the update request "1".
bool PurgeInput(platform::SerialPort& port) { return port.Purge(true, false); }

// One attempt at once, then one more after each pause of at most a slice, until
// bytes move or the time-out is used up. The pause ends early once the port is
// ready, so bytes move as soon as they can.
template <typename Attempt, typename Pause>
std::int32_t PollUntilBytesMove(std::uint32_t timeoutMs, std::int32_t failure, Attempt attempt, Pause pause) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const long moved = attempt();
    if (moved < 0) return failure;
    if (moved > 0) return static_cast<std::int32_t>(moved);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pause(std::min<std::uint32_t>(kPollSliceMs, static_cast<std::uint32_t>(left)));
  }
}

}  // namespace

CComTransferPort::~CComTransferPort() { Close(); }

std::int32_t CComTransferPort::Open(const char* portName) {
  Close();
  lost_ = false;
  whyNotOpened_.clear();
  const std::string name = portName != nullptr ? portName : "";
  auto path = serial::PortDevicePath(name, &whyNotOpened_);
  // No name is no device at all; a name too long to be a port does not exist,
  // as the main window treats it.
  if (!path) return name.empty() ? ERR_PORT : ERR_PORT_NOT_FOUND;
  platform::PortError error = platform::PortError::None;
  handle = platform::SerialPort::Open(*path, &error, &whyNotOpened_);
  if (handle) return 0;
  switch (error) {
    case platform::PortError::NotFound:
      return ERR_PORT_NOT_FOUND;
    case platform::PortError::AccessDenied:
      return ERR_PORT_ACCESS;
    default:
      return ERR_PORT;
  }
}

std::int32_t CComTransferPort::Configure(std::uint32_t bitsPerSecond) {
  if (!handle) return ERR_PORT;
  if (!handle->Drain(kDrainLimitMs)) return ERR_PORT;
  if (!PurgeInput(*handle)) return ERR_PORT;
  platform::LineSettings settings;
  if (!handle->GetLineSettings(&settings)) return ERR_PORT;
  // Flow control and the modem lines stay as the driver has them.
  settings.baudRate = bitsPerSecond;
  settings.byteSize = 8;
  settings.parity = platform::Parity::None;
  settings.stopBits = platform::StopBits::One;
  switch (handle->SetLineSettings(settings)) {
    case platform::PortError::None:
      break;
    case platform::PortError::InvalidParameter:
      return ERR_PORT_SETTINGS;
    default:
      return ERR_PORT;
  }
  // Reads return what is buffered at once; writes take what fits now.
  handle->SetTimeouts(platform::Timeouts{.readFirstByteMs = 0, .writeTotalMs = 0});
  if (!PurgeInput(*handle)) return ERR_PORT;
  return 0;
}

std::int32_t CComTransferPort::Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) {
  if (!handle) return ERR_PORT_WRITE;
  if (count <= 0) return 0;
  platform::SerialPort& port = *handle;
  return PollUntilBytesMove(
      timeoutMs, ERR_PORT_WRITE, [&] { return port.Write(buffer, static_cast<std::size_t>(count)); },
      [&](std::uint32_t ms) { port.WaitWritable(ms); });
}

std::int32_t CComTransferPort::Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) {
  if (!handle) return ERR_PORT_READ;
  if (count <= 0) return 0;
  platform::SerialPort& port = *handle;
  return PollUntilBytesMove(
      timeoutMs, ERR_PORT_READ, [&] { return port.Read(buffer, static_cast<std::size_t>(count)); },
      [&](std::uint32_t ms) { port.WaitReadable(ms); });
}

bool CComTransferPort::IsLost() { return handle ? handle->IsLost() : lost_; }

void CComTransferPort::Close() {
  if (!handle) return;
  lost_ = handle->IsLost();
  handle->Close();
  handle.reset();
}

}  // namespace firmware
