#include "app/session_readers.h"

#include <cstring>
#include <string>

#include "gps/line_dispatch.h"
#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"

char g_RxBuffer[kRxBufferSize];

namespace {

constexpr char kOutOfBuffer[] = "data size is out of buffer\r";
constexpr std::size_t kScannerBufferSize = 128;

void LogOutOfBuffer(MainDialogLink& dialog) { dialog.AppendLog(kOutOfBuffer, sizeof kOutOfBuffer - 1, kRed); }

void LogRed(MainDialogLink& dialog, const std::string& text) {
  dialog.AppendLog(text.c_str(), static_cast<int>(text.size()), kRed);
}

}  // namespace

std::uint32_t ReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port) {
  SessionState& state = dialog->State();
  g_keyIntCount = 0;
  dialog->SetBoxText(IDC_EDIT_KEY_COUNT, "0");
  g_vibrationCount = 0;
  dialog->SetBoxText(IDC_EDIT_VIB_COUNT, "0");
  LineDispatcher dispatch(*dialog, state.gps, state.receiverType);
  std::size_t kept = 0;
  while (state.running) {
    if (state.readerPaused) {
      platform::Sleep(1000);
      continue;
    }
    std::uint32_t waiting = 0;
    if (!port->BytesWaiting(&waiting) || waiting == 0) {
      if (port->IsLost()) {
        LogRed(*dialog, std::string(kPortLostText) + "\r");
        dialog->EndLostSession(port);
        break;
      }
      platform::Sleep(300);
      continue;
    }
    std::size_t n = waiting;
    bool logged = false;
    if (kept + n >= kRxBufferSize) {
      LogOutOfBuffer(*dialog);
      logged = true;
      n = kRxBufferSize - 1 - kept;
    }
    const long got = n > 0 ? port->Read(g_RxBuffer + kept, n) : 0;
    const std::size_t total = kept + static_cast<std::size_t>(got > 0 ? got : 0);
    g_RxBuffer[total] = '\0';
    const std::size_t rest = dispatch.DispatchReceived(g_RxBuffer, static_cast<unsigned>(total));
    std::memmove(g_RxBuffer, g_RxBuffer + total - rest, rest);
    kept = rest;
    if (kept == kRxBufferSize - 1) {
      // A full buffer without a line end could never be read past: drop it.
      if (!logged) LogOutOfBuffer(*dialog);
      kept = 0;
    }
    platform::Sleep(300);
  }
  return 1;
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
    } else if (port->IsLost()) {
      LogRed(*dialog, "COM1 port lost\r");  // the session goes on without label checks
      break;
    }
    platform::Sleep(200);
  }
  return 1;
}
