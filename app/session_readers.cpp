#include "app/session_readers.h"

#include <string_view>

#include "gps/line_dispatch.h"
#include "platform/tick.h"
#include "res/resource_ids.h"

ReceiveBuffer g_RxBuffer;

namespace {

constexpr char kOutOfBuffer[] = "data size is out of buffer\r";
constexpr std::size_t kScannerBufferSize = 128;

void LogOutOfBuffer(MainDialogLink& dialog) { dialog.AppendLog(kOutOfBuffer, sizeof kOutOfBuffer - 1, kRed); }

}  // namespace

std::uint32_t ReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port) {
  SessionState& state = dialog->State();
  g_keyIntCount = 0;
  dialog->SetBoxText(IDC_EDIT_KEY_COUNT, "0");
  g_vibrationCount = 0;
  dialog->SetBoxText(IDC_EDIT_VIB_COUNT, "0");
  LineDispatcher dispatch(*dialog, state.gps, state.receiverType);
  const ReceivedTextSink sink = DispatchTo(dispatch);
  g_RxBuffer.Clear();
  char read[ReceiveBuffer::kSize];
  while (state.running) {
    if (state.readerPaused) {
      g_RxBuffer.Clear();
      platform::Sleep(1000);
      continue;
    }
    std::uint32_t waiting = 0;
    if (!port->BytesWaiting(&waiting) || waiting == 0) {
      platform::Sleep(300);
      continue;
    }
    // No more than fits behind the kept tail.
    const bool cut = waiting > g_RxBuffer.Room();
    const std::size_t n = cut ? g_RxBuffer.Room() : waiting;
    const long got = port->Read(read, n);
    const bool dropped = got > 0 && !g_RxBuffer.Feed(std::string_view(read, static_cast<std::size_t>(got)), sink);
    if (cut || dropped) LogOutOfBuffer(*dialog);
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
    }
    platform::Sleep(200);
  }
  return 1;
}
