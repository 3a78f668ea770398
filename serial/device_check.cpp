#include "serial/device_check.h"

#include <algorithm>
#include <string_view>

#include "platform/tick.h"

namespace serial {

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

// Up to ten polls, 50 ms apart; true, with the read in *answer, when one read
// holds the whole answer. Bytes of different reads are deliberately not joined.
bool Listen(platform::SerialPort& port, std::string* answer) {
  for (int poll = 0; poll < kPollsPerListen; ++poll) {
    platform::Sleep(kPollMs);
    std::uint32_t waiting = 0;
    if (!port.BytesWaiting(&waiting) || waiting == 0) continue;
    char buffer[kReadSize] = {};
    long got = port.Read(buffer, kReadSize);
    const std::string_view read(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (HasAnswer(read)) {
      answer->assign(read);
      return true;
    }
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

std::uint32_t CheckDeviceThread(platform::PortHandle port, std::shared_ptr<std::string> answer) {
  if (!answer) answer = std::make_shared<std::string>();
  if (!port) return 1;
  port->Purge(true, false);
  if (g_bSkipDeviceCheck) {
    g_bDeviceFound = true;
    return 1;
  }
  port->Write("ati\r");
  g_bSkipDeviceCheck = false;
  if (Listen(*port, answer.get())) {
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
  if (Listen(*port, answer.get())) g_bDeviceFound = true;
  return 1;
}

bool CheckForDevice(const platform::PortHandle& port, const ThreadWait& wait, std::string* answer) {
  constexpr std::uint32_t kCheckWaitMs = 60000;
  g_bSkipDeviceCheck = false;
  g_bDeviceFound = false;
  auto heard = std::make_shared<std::string>();
  auto check = platform::WorkerThread::Start([port, heard] { return CheckDeviceThread(port, heard); });
  // A check that has not ended within the wait still decides by the flag, as Start does.
  const bool ended = wait(*check, kCheckWaitMs);
  if (!g_bDeviceFound) return false;
  if (ended) *answer = *heard;
  return true;
}

std::string ModuleIdentityOf(std::string_view answer) {
  // The tracker's marker line and the echo come first when present.
  if (const std::size_t echo = answer.find("ati\r"); echo != std::string_view::npos) {
    const std::size_t next = answer.find('\n', echo);
    answer.remove_prefix(next == std::string_view::npos ? answer.size() : next + 1);
  }
  std::string identity;
  while (!answer.empty()) {
    const std::size_t end = std::min(answer.find('\n'), answer.size());
    std::string_view line = answer.substr(0, end);
    answer.remove_prefix(std::min(end + 1, answer.size()));
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "OK") break;
    if (line.empty() || line == "GSMATResp!") continue;
    if (!identity.empty()) identity += "\r\n";
    identity += line;
  }
  return identity;
}

}  // namespace serial
