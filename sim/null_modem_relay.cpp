#include "sim/null_modem_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace sim {
namespace {

constexpr auto kIdleTick = std::chrono::milliseconds(10);
// Bytes the far end has not taken yet; beyond this the tool's input waits in its line.
constexpr std::size_t kMaxPendingToFar = 4096;

}  // namespace

NullModemRelay::~NullModemRelay() { Stop(); }

bool NullModemRelay::Start(const std::string& farDevice, bool throttle) {
  if (thread_.Running()) return true;
  far_ = ::open(farDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (far_ < 0) return false;
  termios raw{};
  if (::tcgetattr(far_, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(far_, TCSANOW, &raw);
  }
  if (!line_.Open(kLineSpeed)) {
    ::close(far_);
    far_ = -1;
    return false;
  }
  line_.SetThrottle(throttle);
  thread_.Start("qzsim-relay", [this] { Run(); });
  return true;
}

void NullModemRelay::Stop() {
  if (!thread_.Running()) return;
  thread_.Stop();
  line_.Close();
  ::close(far_);
  far_ = -1;
}

bool NullModemRelay::FlushToFar() {
  while (!toFar_.empty()) {
    const ssize_t n = ::write(far_, toFar_.data(), toFar_.size());
    if (n > 0) {
      toFar_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      return true;  // full for now
    }
  }
  return true;
}

void NullModemRelay::Run() {
  bool farOpen = true;
  // After the far end hangs up, what it sent still goes out to the tool.
  while (!thread_.Stopping() && (farOpen || line_.HasOutput())) {
    const bool takeFromTool = line_.CanReceiveNow() && toFar_.size() < kMaxPendingToFar;
    const short farEvents = static_cast<short>(POLLIN | (toFar_.empty() ? 0 : POLLOUT));
    pollfd fds[3] = {{takeFromTool ? line_.PollFd() : -1, POLLIN, 0},
                     {farOpen ? far_ : -1, farEvents, 0},
                     {thread_.WakeFd(), POLLIN, 0}};
    auto timeout = std::chrono::duration_cast<Clock::duration>(kIdleTick);
    if (line_.HasOutput()) timeout = std::min(timeout, line_.OutputDelay());
    if (!line_.CanReceiveNow()) timeout = std::min(timeout, line_.InputDelay());
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    timespec wait{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000L};
    ::ppoll(fds, 3, &wait, nullptr);
    if (thread_.Stopping()) break;
    if (fds[2].revents & POLLIN) thread_.TakeWake();

    if (fds[1].revents & POLLIN) {
      char buffer[4096];
      const ssize_t n = ::read(far_, buffer, sizeof buffer);
      if (n > 0) line_.Queue(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (fds[1].revents & (POLLHUP | POLLERR)) farOpen = false;  // the peer has gone
    bool garbled = false;
    if (line_.CanReceiveNow() && toFar_.size() < kMaxPendingToFar) toFar_ += line_.Receive(&garbled);
    if (!farOpen) toFar_.clear();
    if (farOpen && !FlushToFar()) farOpen = false;
    line_.Pump();
  }
}

}  // namespace sim
