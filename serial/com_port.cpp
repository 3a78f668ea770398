#include "serial/com_port.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/port_names.h"
#include "platform/tick.h"

namespace serial {

namespace {

// Output still queued when the speed changes goes out first, at the old
// speed; a stalled line gives up after this long.
constexpr std::uint32_t kDrainLimitMs = 2000;

// A USB adapter reports its queue empty once it holds the bytes itself; they
// still take a character time each on the wire, after a USB frame or more.
// Waiting 20 character times, and at least 20 ms, covers a command at any of
// the tool's speeds before the break.
std::uint32_t LineTailMs(std::uint32_t rate) {
  const std::uint32_t characters = rate == 0 ? 0 : (20 * 10 * 1000 + rate - 1) / rate;
  return std::max<std::uint32_t>(20, characters);
}

bool PulseBreak(platform::SerialPort& port) { return port.SetBreak(true) && port.SetBreak(false); }

// Empties the receive side and, when asked, the transmit side. A terminal
// keeps no error state that would stop reads and writes until cleared, so
// there is nothing to clear first.
void Purge(platform::SerialPort& port, bool transmit = true) {
  if (transmit) port.Purge(false, true);
  port.Purge(true, false);
}

}  // namespace

std::string PortNameFromSelection(std::string text) {
  while (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

std::optional<std::string> PortDevicePath(const std::string& name, std::string* whyNot) {
  std::optional<std::string> path = platform::DevicePathForPort(name);
  if (path && !name.empty()) return path;
  *whyNot = name.empty() ? "no port selected"
                         : "port name longer than " + std::to_string(platform::kMaxPortNameLength) + " characters";
  return std::nullopt;
}

PortHandle OpenComPort(const char* name, std::uint32_t rate, std::string* whyNot) {
  std::string reason;
  auto path = PortDevicePath(name != nullptr ? name : "", &reason);
  // The diagnosis looks around the system: only for a caller who tells the user.
  PortHandle port = path ? platform::SerialPort::Open(*path, nullptr, whyNot != nullptr ? &reason : nullptr) : nullptr;
  if (port && !PulseBreak(*port)) {
    port->Close();
    port = nullptr;
    reason = *path + ": not a serial port (it refuses a break)";
  }
  if (!port) {
    if (whyNot != nullptr) *whyNot = reason;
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
  Purge(*port);
  return port;
}

bool ChangeBaudRate(ISessionLog& owner, const PortHandle& port, std::uint32_t rate) {
  if (!port) return false;
  // A write only queues its bytes: without the drain, the break and the purge
  // would cut off a command written just before. Once drained, the transmit
  // side is empty, so only a line that stalled is purged there; on a
  // pseudo-terminal that purge would also drop what the peer has not read yet.
  platform::LineSettings settings;
  port->GetLineSettings(&settings);
  const bool drained = port->Drain(kDrainLimitMs);
  if (drained) platform::Sleep(LineTailMs(settings.baudRate));
  if (!PulseBreak(*port)) return false;
  settings.baudRate = rate;
  port->SetLineSettings(settings);
  Purge(*port, !drained);
  char text[64];
  int length = std::snprintf(text, sizeof text, "Change BaudRate ---> %d\r\n", static_cast<int>(rate));
  owner.AppendLog(text, length, platform::kRed);
  return true;
}

}  // namespace serial
