#include "app/session_readers.h"

#include <cstring>

#include "gps/line_dispatch.h"
#include "platform/tick.h"
#include "res/resource_ids.h"

char g_RxBuffer[kRxBufferSize];

namespace {

constexpr char kOutOfBuffer[] = "data size is out of buffer\r";
constexpr std::size_t kScannerBufferSize = 128;

void LogOutOfBuffer(ISessionLog& log) { log.AppendLog(kOutOfBuffer, sizeof kOutOfBuffer - 1, kRed); }

}  // namespace

std::uint32_t ReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port) {
  SessionState& state = dialog->State();
  g_keyIntCount = 0;
  dialog->SetBoxText(IDC_EDIT_KEY_COUNT, "0");
  g_vibrationCount = 0;
  dialog->SetBoxText(IDC_EDIT_VIB_COUNT, "0");
  LineDispatcher dispatch(*dialog, state.gps, state.receiverType);
  const ReceiveRead read = [&port](char* into, std::size_t count) { return port->Read(into, count); };
  std::size_t kept = 0;
  while (state.running) {
    if (state.readerPaused) {
      platform::Sleep(1000);
      continue;
    }
    std::uint32_t waiting = 0;
    if (!port->BytesWaiting(&waiting) || waiting == 0) {
      platform::Sleep(300);
      continue;
    }
    kept = ReceiveOnce(g_RxBuffer, kept, waiting, read, dispatch, *dialog);
    platform::Sleep(300);
  }
  return 1;
}

std::size_t ReceiveOnce(char* buffer, std::size_t kept, std::size_t waiting, const ReceiveRead& read,
                        LineDispatcher& dispatch, ISessionLog& log) {
  std::size_t n = waiting;
  bool logged = false;
  if (kept + n >= kRxBufferSize) {
    LogOutOfBuffer(log);
    logged = true;
    n = kRxBufferSize - 1 - kept;
  }
  const long got = n > 0 ? read(buffer + kept, n) : 0;
  const std::size_t total = kept + static_cast<std::size_t>(got > 0 ? got : 0);
  buffer[total] = '\0';
  const std::size_t rest = dispatch.DispatchReceived(buffer, static_cast<unsigned>(total));
  std::memmove(buffer, buffer + total - rest, rest);
  if (rest == kRxBufferSize - 1) {
    // A full buffer without a line end could never be read past: drop it.
    if (!logged) LogOutOfBuffer(log);
    return 0;
  }
  return rest;
}

std::uint32_t ScannerReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port) {
  SessionState& state = dialog->State();
  char buffer[kScannerBufferSize];
  std::size_t kept = 0;
  while (state.running) {
    std::uint32_t waiting = 0;
    if (port->BytesWaiting(&waiting) && waiting != 0) {
      std::size_t n = waiting;
      if (kept + n >= kScannerBufferSize) {
        // No label is this long: drop what was gathered and start afresh, or
        // the buffer would never drain.
        LogOutOfBuffer(*dialog);
        kept = 0;
        n = std::min(n, kScannerBufferSize - 1);
      }
      const long got = port->Read(buffer + kept, n);
      static const char kGetImei[] = "Get IMEI : ";
      dialog->AppendLog(kGetImei, sizeof kGetImei - 1, kGreen);
      kept += static_cast<std::size_t>(got > 0 ? got : 0);
      buffer[kept] = '\0';
      dialog->AppendLog(buffer, static_cast<int>(kept), kGreen);
      if (kept > 0 && buffer[kept - 1] == '\r') {
        dialog->CheckImei(buffer);
        kept = 0;
      }
    }
    platform::Sleep(200);
  }
  return 1;
}
