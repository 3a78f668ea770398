#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/stop_request_state.h"
#include "platform/stop_requests.h"

namespace platform {

namespace {

// How long the system's notice of the console's close, a log-off or a
// shut-down is held, for the program to answer: the system ends the process
// itself about 5 s after such an event (and shows a shut-down held up by a
// program that takes longer).
constexpr DWORD kAnswerWaitMs = 4500;
// How long the start waits for the hidden window to be made (it takes
// microseconds).
constexpr DWORD kWindowWaitMs = 10000;

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Requests {
 public:
  Event answered{Event::Kind::ManualReset};

  // Log-off and shut-down reach a console program as console events only
  // while it loads no user32.dll; the program (Qt) does, so they come to
  // top-level windows as WM_QUERYENDSESSION and WM_ENDSESSION, to those of a
  // program without a console too. A hidden window on a thread of its own
  // takes them, whatever the program's own windows and threads are doing.
  // Where no window can be made (wine without a display) there is no session
  // to end, and the console's events are heard all the same.
  bool Install() {
    std::lock_guard guard(installLock_);
    if (watcher_.joinable()) return true;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return false;
    watcher_ = std::thread([this] { WatchSession(); });
    ready_.Wait(kWindowWaitMs);
    return true;
  }

  // The watcher ends with the process's static objects.
  ~Requests() {
    if (!watcher_.joinable()) return;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    watcher_.join();
  }

  // On the thread the system starts for a console event, or the watcher.
  void Take(const char* name) { TheStopRequestState().Take(name); }

 private:
  static BOOL WINAPI OnConsoleEvent(DWORD event);

  void WatchSession() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = OnSessionMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"qz380test stop requests";
    RegisterClassW(&windowClass);
    // A top-level window, never shown: a message-only one would not hear
    // the session's end.
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                        nullptr, instance, nullptr);
    window_ = window;
    ready_.Set();
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  }

  std::mutex installLock_;
  std::thread watcher_;
  Event ready_{Event::Kind::ManualReset};  // set once the watcher has made its window, or failed to
  std::atomic<HWND> window_ = nullptr;
};

Requests& TheRequests() {
  static Requests requests;
  return requests;
}

BOOL WINAPI Requests::OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: TheRequests().Take("Ctrl+C"); return TRUE;
    case CTRL_BREAK_EVENT: TheRequests().Take("Ctrl+Break"); return TRUE;
    case CTRL_CLOSE_EVENT: TheRequests().Take("console closed"); break;
    case CTRL_LOGOFF_EVENT: TheRequests().Take("log-off"); break;
    case CTRL_SHUTDOWN_EVENT: TheRequests().Take("shut-down"); break;
    default: return FALSE;
  }
  // The process ends once this returns: give the program its time to answer.
  TheRequests().answered.Wait(kAnswerWaitMs);
  return TRUE;
}

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Once this returns the system may end the process at any time.
      if (wParam) {
        TheRequests().Take((lParam & ENDSESSION_LOGOFF) != 0 ? "log-off" : "shut-down");
        TheRequests().answered.Wait(kAnswerWaitMs);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool InstallStopRequests() { return TheRequests().Install(); }
void StopRequestAnswered() { TheRequests().answered.Set(); }

}  // namespace platform
