#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/line_speed.h"
#include "platform/port_diagnosis.h"

namespace platform {
namespace {

PortError ErrorForOpen(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortError::NotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return PortError::AccessDenied;
    case EINVAL:
      return PortError::InvalidParameter;
    default:
      return PortError::Other;
  }
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Remembers a failure that means the device is gone; false for the caller's result.
bool Failed(std::atomic<bool>& lost, int err) {
  if (err == EIO || err == ENODEV) lost = true;
  return false;
}

}  // namespace

// The terminal's descriptor (-1 once closed) and an eventfd that Close
// signals to end waits; the eventfd lives as long as the port object.
struct SerialPort::Device {
  int fd;
  const int wakeFd;

  ~Device() { ::close(wakeFd); }

  // Polls for the events; the descriptor's revents, POLLNVAL once closing.
  // Caller holds the port's lock shared.
  short WaitFor(const SerialPort& port, short events, int milliseconds) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      int r = ::poll(fds, 2, RemainingMs(deadline));
      if (r >= 0) return port.closing_ ? POLLNVAL : fds[0].revents;
      if (errno != EINTR) return POLLERR;
    }
  }
};

std::shared_ptr<SerialPort> SerialPort::Open(const std::string& devicePath, PortError* error,
                                             std::string* whyNot) {
  PortError ignored;
  if (error == nullptr) error = &ignored;
  auto fail = [&](PortError kind, int err) {
    *error = kind;
    if (whyNot != nullptr) *whyNot = PortDiagnosis::System().WhyNotOpened(devicePath, err);
    return nullptr;
  };
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(ErrorForOpen(errno), errno);
  // flock refuses a second holder even for root, but only one that asks for
  // the lock too; TIOCEXCL also keeps out a program that takes no lock (a
  // terminal program, a modem prober), though not root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(PortError::AccessDenied, err);
  }
  ::ioctl(fd, TIOCEXCL);  // no terminal (a plain file) has no such mode: nothing to keep out
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    const int err = errno;
    ::close(fd);
    return fail(PortError::Other, err);
  }
  *error = PortError::None;
  return std::shared_ptr<SerialPort>(new SerialPort(std::unique_ptr<Device>(new Device{fd, wakeFd}), devicePath));
}

SerialPort::SerialPort(std::unique_ptr<Device> device, std::string path)
    : device_(std::move(device)), path_(std::move(path)) {}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  closing_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(device_->wakeFd, &one, sizeof one);
  std::unique_lock guard(lock_);
  if (device_->fd >= 0) {
    // The exclusive mode stays with the terminal while anyone else holds it
    // open (a pseudo-terminal's other side), so it is given back first.
    ::ioctl(device_->fd, TIOCNXCL);
    ::close(device_->fd);  // also releases the lock
    device_->fd = -1;
  }
}

bool SerialPort::IsOpen() const {
  std::shared_lock guard(lock_);
  return device_->fd >= 0 && !closing_;
}

bool SerialPort::IsLost() {
  std::shared_lock guard(lock_);
  if (lost_ || device_->fd < 0 || closing_) return lost_;
  pollfd device{device_->fd, 0, 0};  // hang-up and errors are reported whatever is asked for
  if (::poll(&device, 1, 0) == 1 && (device.revents & (POLLHUP | POLLERR))) lost_ = true;
  return lost_;
}


bool SerialPort::SetBreak(bool on) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  return ::ioctl(device_->fd, on ? TIOCSBRK : TIOCCBRK) == 0 || Failed(lost_, errno);
}

bool SerialPort::GetLineSettings(LineSettings* settings) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  termios tio{};
  if (::tcgetattr(device_->fd, &tio) != 0) return false;
  LineSettings s;
  s.baudRate = GetTerminalSpeed(device_->fd);
  switch (tio.c_cflag & CSIZE) {
    case CS5: s.byteSize = 5; break;
    case CS6: s.byteSize = 6; break;
    case CS7: s.byteSize = 7; break;
    default: s.byteSize = 8; break;
  }
  s.parity = !(tio.c_cflag & PARENB) ? Parity::None : (tio.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  s.stopBits = (tio.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  s.ctsFlow = (tio.c_cflag & CRTSCTS) != 0;
  s.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
  int lines = 0;
  if (::ioctl(device_->fd, TIOCMGET, &lines) == 0) {  // a pseudo-terminal has no modem lines
    s.dtrOn = (lines & TIOCM_DTR) != 0;
    s.rtsOn = (lines & TIOCM_RTS) != 0;
  }
  *settings = s;
  return true;
}

PortError SerialPort::SetLineSettings(const LineSettings& s) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return PortError::Other;
  if (s.byteSize < 5 || s.byteSize > 8) return PortError::InvalidParameter;
  termios tio{};
  if (::tcgetattr(device_->fd, &tio) != 0) return PortError::Other;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= kSizes[s.byteSize - 5];
  if (s.parity != Parity::None) tio.c_cflag |= PARENB | (s.parity == Parity::Odd ? PARODD : 0);
  if (s.stopBits == StopBits::Two) tio.c_cflag |= CSTOPB;
  if (s.ctsFlow) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.xonXoff) tio.c_iflag |= IXON | IXOFF;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(device_->fd, TCSANOW, &tio) != 0) return errno == EINVAL ? PortError::InvalidParameter : PortError::Other;
  if (int err = SetTerminalSpeed(device_->fd, s.baudRate); err != 0)
    return err == EINVAL ? PortError::InvalidParameter : PortError::Other;
  // Modem lines; a pseudo-terminal has none and refuses with ENOTTY, which is fine.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(device_->fd, s.dtrOn ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(device_->fd, s.rtsOn ? TIOCMBIS : TIOCMBIC, &rts);
  return PortError::None;
}

bool SerialPort::BytesWaiting(std::uint32_t* count) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  int n = 0;
  if (::ioctl(device_->fd, FIONREAD, &n) != 0) return Failed(lost_, errno);
  *count = static_cast<std::uint32_t>(n);
  return true;
}

bool SerialPort::Purge(bool receive, bool transmit) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  if (!receive && !transmit) return true;
  return ::tcflush(device_->fd, receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH) == 0;
}

bool SerialPort::Drain(std::uint32_t milliseconds) {
  // tcdrain could block for ever on a stalled line; poll the queue instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      std::shared_lock guard(lock_);
      if (device_->fd < 0 || closing_) return false;
      int queued = 0;
      if (::ioctl(device_->fd, TIOCOUTQ, &queued) != 0) return false;
      if (queued == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

long SerialPort::Read(void* buffer, std::size_t count) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return -1;
  if (count == 0) return 0;
  // A raw terminal answers an empty read with 0 rather than EAGAIN, so a lost
  // device shows only as a hang-up from poll.
  for (bool waited = false;; waited = true) {
    ssize_t n = ::read(device_->fd, buffer, count);
    if (n > 0) return n;
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Failed(lost_, errno);
      return -1;
    }
    short revents = device_->WaitFor(*this, POLLIN, waited ? 0 : static_cast<int>(readFirstByteMs_.load()));
    if (revents & (POLLHUP | POLLERR)) lost_ = true;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    if (!(revents & POLLIN) || waited) return 0;
  }
}

long SerialPort::Write(const void* data, std::size_t count) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(writeTotalMs_.load());
  while (done < count) {
    ssize_t n = ::write(device_->fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Failed(lost_, errno);
      return done > 0 ? static_cast<long>(done) : -1;
    }
    short revents = device_->WaitFor(*this, POLLOUT, RemainingMs(deadline));
    if (revents & (POLLHUP | POLLERR)) lost_ = true;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) return done > 0 ? static_cast<long>(done) : -1;
    if (!(revents & POLLOUT)) break;
  }
  return static_cast<long>(done);
}

bool SerialPort::WaitReadable(std::uint32_t milliseconds) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  return device_->WaitFor(*this, POLLIN, static_cast<int>(milliseconds)) != 0;
}

bool SerialPort::WaitWritable(std::uint32_t milliseconds) {
  std::shared_lock guard(lock_);
  if (device_->fd < 0 || closing_) return false;
  return device_->WaitFor(*this, POLLOUT, static_cast<int>(milliseconds)) != 0;
}

}  // namespace platform
