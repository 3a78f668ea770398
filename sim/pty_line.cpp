#include "sim/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/line_speed.h"

namespace sim {

char GarbledByte(char c) { return static_cast<char>(0x80 | ((static_cast<unsigned char>(c) * 37 + 11) & 0x7F)); }

std::size_t BytePacer::Allowed(Clock::time_point now, double bytesPerSecond, std::size_t wanted) {
  if (!busy_ && next_ < now) next_ = now;
  if (next_ > now) return 0;
  const double slots = std::chrono::duration<double>(now - next_).count() * bytesPerSecond;
  return std::min(wanted, static_cast<std::size_t>(slots) + 1);
}

void BytePacer::Charge(std::size_t bytes, double bytesPerSecond, bool moreWaiting) {
  next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / bytesPerSecond));
  busy_ = moreWaiting;
}

Clock::duration BytePacer::Delay(Clock::time_point now) const {
  return next_ > now ? next_ - now : Clock::duration::zero();
}

PtyLine::~PtyLine() { Close(); }

bool PtyLine::Open(std::uint32_t deviceSpeed) {
  char name[128] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return false;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  slavePath_ = name;
  deviceSpeed_ = deviceSpeed;
  platform::SetTerminalSpeed(slave_, deviceSpeed);
  return true;
}

void PtyLine::Close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
  outgoing_.clear();
}

std::uint32_t PtyLine::ToolSpeed() const { return slave_ >= 0 ? platform::GetTerminalSpeed(slave_) : 0; }

Clock::duration PtyLine::InputDelay() const {
  return throttle_ ? receivePacer_.Delay(Clock::now()) : Clock::duration::zero();
}

Clock::duration PtyLine::OutputDelay() const {
  return throttle_ && !outgoing_.empty() ? sendPacer_.Delay(Clock::now()) : Clock::duration::zero();
}

std::string PtyLine::Receive(bool* garbled) {
  *garbled = false;
  std::string taken;
  if (master_ < 0) return taken;
  char buffer[4096];
  std::size_t allowed = throttle_ ? receivePacer_.Allowed(Clock::now(), BytesPerSecond(), sizeof buffer) : sizeof buffer;
  if (allowed == 0) return taken;
  ssize_t n = ::read(master_, buffer, allowed);
  if (n <= 0) return taken;
  if (throttle_) {
    int pending = 0;
    ::ioctl(master_, FIONREAD, &pending);
    receivePacer_.Charge(static_cast<std::size_t>(n), BytesPerSecond(), pending > 0);
  }
  *garbled = !SpeedsMatch();
  taken.assign(buffer, static_cast<std::size_t>(n));
  return taken;
}

void PtyLine::Queue(std::string_view bytes) {
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
  if (outgoing_.size() > kMaxQueued) outgoing_.erase(outgoing_.begin(), outgoing_.end() - kMaxQueued);
}

void PtyLine::Pump() {
  if (master_ < 0) {
    outgoing_.clear();  // nobody at the other end: what the device sends is lost
    return;
  }
  while (!outgoing_.empty()) {
    std::size_t wanted = std::min<std::size_t>(outgoing_.size(), 4096);
    std::size_t allowed = throttle_ ? sendPacer_.Allowed(Clock::now(), BytesPerSecond(), wanted) : wanted;
    if (allowed == 0) return;
    char chunk[4096];
    std::copy_n(outgoing_.begin(), allowed, chunk);
    if (!SpeedsMatch()) std::transform(chunk, chunk + allowed, chunk, GarbledByte);
    ssize_t n = ::write(master_, chunk, allowed);
    if (n <= 0) return;  // the tool's side is full; try again later
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + n);
    if (throttle_) sendPacer_.Charge(static_cast<std::size_t>(n), BytesPerSecond(), !outgoing_.empty());
  }
}

}  // namespace sim
