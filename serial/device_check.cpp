#include "serial/device_check.h"

#include <string_view>

#include "platform/tick.h"

std::atomic<bool> g_bDeviceFound{false};
std::atomic<bool> g_bSkipDeviceCheck{false};

namespace {

constexpr int kPollsPerListen = 10;
constexpr std::uint32_t kPollMs = 50;
constexpr std::size_t kReadSize = 128;
// A device that never stops sending would keep a drain going for ever; after
// this many polls (3 s) the drain gives up and the check goes on.
constexpr int kMaxDrainPolls = 60;

bool HasAnswer(std::string_view bytes) {
  return bytes.find("SIEMENS") != std::string_view::npos && bytes.find("OK") != std::string_view::npos;
}

// Up to ten polls, 50 ms apart; true when one read holds the whole answer.
// Bytes of different reads are deliberately not joined.
bool Listen(platform::SerialPort& port) {
  for (int poll = 0; poll < kPollsPerListen; ++poll) {
    platform::Sleep(kPollMs);
    std::uint32_t waiting = 0;
    if (!port.BytesWaiting(&waiting) || waiting == 0) continue;
    char buffer[kReadSize] = {};
    long got = port.Read(buffer, kReadSize);
    if (got > 0 && HasAnswer(std::string_view(buffer, static_cast<std::size_t>(got)))) return true;
  }
  return false;
}

// Drops whatever the device sends until a poll finds nothing waiting.
void Drain(platform::SerialPort& port) {
  for (int poll = 0; poll < kMaxDrainPolls; ++poll) {
    platform::Sleep(kPollMs);
    std::uint32_t waiting = 0;
    if (!port.BytesWaiting(&waiting) || waiting == 0) return;
    char buffer[kReadSize];
    port.Read(buffer, kReadSize);
  }
}

}  // namespace

std::uint32_t CheckDeviceThread(platform::PortHandle port) {
  if (!port) return 1;
  port->Purge(true, false);
  if (g_bSkipDeviceCheck) {
    g_bDeviceFound = true;
    return 1;
  }
  port->Write("ati\r");
  g_bSkipDeviceCheck = false;
  if (Listen(*port)) {
    g_bDeviceFound = true;
    return 1;
  }
  port->Purge(true, false);
  port->Write("2");
  platform::Sleep(1000);
  Drain(*port);
  port->Purge(true, false);
  port->Write("at\r");
  Drain(*port);
  port->Purge(true, false);
  port->Write("ati\r");
  if (Listen(*port)) g_bDeviceFound = true;
  return 1;
}
