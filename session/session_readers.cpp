#include "session/session_readers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "gps/line_dispatch.h"
#include "serial/com_port.h"
#include "session/device_session.h"

namespace session {

gps::ReceiveBuffer g_RxBuffer;

namespace {

constexpr char kOutOfBuffer[] = "data size is out of buffer\r";
constexpr std::size_t kScannerBufferSize = 128;

void LogOutOfBuffer(DeviceSession& session) { session.AppendLog(kOutOfBuffer, sizeof kOutOfBuffer - 1, platform::kRed); }

// Removes the bytes up to and including the first carriage return from the
// front of the buffer; returns how many are left. Without one, none are left
// and *discarding stays set.
std::size_t DropThroughCarriageReturn(char* buffer, std::size_t count, bool* discarding) {
  const char* end = static_cast<const char*>(std::memchr(buffer, '\r', count));
  if (end == nullptr) return 0;
  *discarding = false;
  const std::size_t dropped = static_cast<std::size_t>(end - buffer) + 1;
  std::memmove(buffer, buffer + dropped, count - dropped);
  return count - dropped;
}

}  // namespace

std::uint32_t ReaderThread(DeviceSession& session, platform::PortHandle port) {
  gps::g_keyIntCount = 0;
  gps::g_vibrationCount = 0;
  session.Tell([](ISessionObserver& o) { o.CountsChanged(0, 0); });
  const gps::ReceivedTextSink sink = [&](const char* buffer, unsigned length) {
    return session.DispatchReceived(buffer, length);
  };
  g_RxBuffer.Clear();
  char read[gps::ReceiveBuffer::kSize];
  while (session.m_bRunning) {
    if (session.m_bReaderPaused) {
      g_RxBuffer.Clear();
      session.m_ended.Wait(1000);
      continue;
    }
    std::uint32_t waiting = 0;
    if (!port->BytesWaiting(&waiting) || waiting == 0) {
      if (port->IsLost()) {
        session.AppendLine(serial::kPortLostText, platform::kRed);
        session.EndLostSession(port);
        break;
      }
      session.m_ended.Wait(300);
      continue;
    }
    // No more than fits behind the kept tail.
    const bool cut = waiting > g_RxBuffer.Room();
    const std::size_t n = cut ? g_RxBuffer.Room() : waiting;
    const long got = port->Read(read, n);
    const bool dropped = got > 0 && !g_RxBuffer.Feed(std::string_view(read, static_cast<std::size_t>(got)), sink);
    if (cut || dropped) LogOutOfBuffer(session);
    session.m_ended.Wait(300);
  }
  return 1;
}

std::uint32_t ScannerReaderThread(DeviceSession& session, platform::PortHandle port) {
  char buffer[kScannerBufferSize];
  std::size_t kept = 0;
  bool discarding = false;  // the rest of a dropped flood, up to its carriage return
  while (session.m_bRunning) {
    std::uint32_t waiting = 0;
    if (port->BytesWaiting(&waiting) && waiting != 0) {
      if (!discarding && kept + waiting >= kScannerBufferSize) {
        // No label is this long: drop what was gathered, and the rest of the
        // flood with it, or that rest would be glued to the next label.
        LogOutOfBuffer(session);
        kept = 0;
        discarding = true;
      }
      const std::size_t n = std::min<std::size_t>(waiting, kScannerBufferSize - 1 - kept);
      const long got = port->Read(buffer + kept, n);
      std::size_t fresh = got > 0 ? static_cast<std::size_t>(got) : 0;
      if (discarding) fresh = DropThroughCarriageReturn(buffer, fresh, &discarding);
      if (fresh > 0) {
        session.AppendLog(kGetImeiText, sizeof kGetImeiText - 1, platform::kGreen);
        kept += fresh;
        buffer[kept] = '\0';
        session.AppendLog(buffer, static_cast<int>(kept), platform::kGreen);
        if (buffer[kept - 1] == '\r') {
          session.CheckImei(buffer);
          kept = 0;
        }
      }
    } else if (port->IsLost()) {
      session.AppendLine(session.scannerPortName_ + " port lost", platform::kRed);  // the session goes on without label checks
      break;
    }
    session.m_ended.Wait(200);
  }
  return 1;
}

}  // namespace session
