#include "serial/com_port.h"

#include <cstdio>
#include <string>

#include "platform/port_names.h"

namespace {

// Output still queued when the speed changes goes out first, at the old
// speed; a stalled line gives up after this long.
constexpr std::uint32_t kDrainLimitMs = 2000;

bool PulseBreak(platform::SerialPort& port) { return port.SetBreak(true) && port.SetBreak(false); }

// Clears any pending error state, then empties the receive side and, when
// asked, the transmit side.
void ClearAndPurge(platform::SerialPort& port, bool transmit = true) {
  std::uint32_t waiting = 0;
  port.BytesWaiting(&waiting);
  if (transmit) port.Purge(false, true);
  port.Purge(true, false);
  port.BytesWaiting(&waiting);
}

}  // namespace

std::string PortNameFromSelection(std::string text) {
  while (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

PortHandle OpenComPort(const char* name, std::uint32_t rate) {
  auto path = platform::DevicePathForPort(name != nullptr ? name : "");
  if (!path) return nullptr;
  PortHandle port = platform::SerialPort::Open(*path, nullptr);
  if (!port) return nullptr;
  if (!PulseBreak(*port)) {
    port->Close();
    return nullptr;
  }
  // A refused setting is not detected here, by design:
  // the port is returned with whatever the driver kept.
  platform::LineSettings settings;
  port->GetLineSettings(&settings);
  settings.baudRate = rate;
  settings.byteSize = 8;
  settings.parity = platform::Parity::None;
  settings.stopBits = platform::StopBits::One;
  settings.ctsFlow = false;
  settings.xonXoff = false;
  settings.dtrOn = false;
  settings.rtsOn = false;
  port->SetLineSettings(settings);
  port->SetTimeouts(platform::Timeouts{.readFirstByteMs = 100, .writeTotalMs = 100});
  ClearAndPurge(*port);
  return port;
}

bool ChangeBaudRate(ISessionLog& owner, const PortHandle& port, std::uint32_t rate) {
  if (!port) return false;
  // A write only queues its bytes: without the drain, the break and the purge
  // would cut off a command written just before. Once drained, the transmit
  // side is empty, so only a line that stalled is purged there; on a
  // pseudo-terminal that purge would also drop what the peer has not read yet.
  const bool drained = port->Drain(kDrainLimitMs);
  if (!PulseBreak(*port)) return false;
  platform::LineSettings settings;
  port->GetLineSettings(&settings);
  settings.baudRate = rate;
  port->SetLineSettings(settings);
  ClearAndPurge(*port, !drained);
  char text[64];
  int length = std::snprintf(text, sizeof text, "Change BaudRate ---> %d\r\n", static_cast<int>(rate));
  owner.AppendLog(text, length, kRed);
  return true;
}
