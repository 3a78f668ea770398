#include <windows.h>

#include <mutex>

#include "platform/stop_requests.h"

namespace platform {

namespace {

// How long the console handler holds off the end of the process after the
// console's close, a log-off or a shut-down, for the program to answer: the
// system ends the process itself about 5 s after such an event.
constexpr DWORD kAnswerWaitMs = 4500;

class Requests {
 public:
  Event requested{Event::Kind::ManualReset};
  Event answered{Event::Kind::ManualReset};

  std::string Name() {
    std::lock_guard guard(lock_);
    return name_;
  }

  void SetListener(std::function<void()> listener) {
    std::lock_guard calling(callLock_);
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
  }

  // On the thread the system starts for each console event.
  void Take(const char* name) {
    {
      std::lock_guard guard(lock_);
      if (name_.empty()) name_ = name;
    }
    requested.Set();
    std::lock_guard calling(callLock_);
    std::function<void()> listener;
    {
      std::lock_guard guard(lock_);
      listener = listener_;
    }
    if (listener) listener();
  }

 private:
  std::mutex lock_;      // guards name_ and listener_
  std::mutex callLock_;  // held while a listener runs, so a replaced one has returned
  std::string name_;
  std::function<void()> listener_;
};

Requests& TheRequests() {
  static Requests requests;
  return requests;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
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

}  // namespace

bool InstallStopRequests() {
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  return installed;
}
Event& StopRequested() { return TheRequests().requested; }
std::string StopRequestName() { return TheRequests().Name(); }
void SetStopListener(std::function<void()> listener) { TheRequests().SetListener(std::move(listener)); }
void StopRequestAnswered() { TheRequests().answered.Set(); }

}  // namespace platform
