#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/stop_request_state.h"
#include "platform/stop_requests.h"

namespace platform {

namespace {

// A signal handler may only do what is async-signal-safe: it writes the
// signal's number into a pipe, and a thread of our own reads it and does the rest.
int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved;
}

const char* SignalName(int number) {
  switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

class Requests {
 public:
  bool Install() {
    std::lock_guard guard(lock_);
    if (watcher_.joinable()) return true;
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
    // A full pipe drops a signal's byte rather than block its handler; a
    // request is already waiting then.
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    watcher_ = std::thread([this] { Watch(); });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaction(number, &action, nullptr);
    return true;
  }

  // The watcher ends with the process's static objects: a zero byte tells it to.
  ~Requests() {
    if (!watcher_.joinable()) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaction(number, &action, nullptr);
    const unsigned char quit = 0;
    while (write(g_pipe[1], &quit, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }

 private:
  void Watch() {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t got = read(g_pipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || byte == 0) return;
      TheStopRequestState().Take(SignalName(byte));
    }
  }

  std::mutex lock_;  // guards the start of the watcher
  std::thread watcher_;
};

Requests& TheRequests() {
  static Requests requests;
  return requests;
}

}  // namespace

bool InstallStopRequests() { return TheRequests().Install(); }
void StopRequestAnswered() {}

}  // namespace platform
