#include "platform/serial_port.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/speed_tolerance.h"
#include "platform/system_message.h"
#include "platform/timer_resolution.h"
#include "platform/utf16.h"

// The port is opened for overlapped I/O and every wait is ours: the driver's
// own time-outs are all off (a request waits until it is done), each request
// is waited for with the port's close event beside it and cancelled when the
// time is up or the port closes. Drivers differ in how they honour the
// time-out fields, and wine does not honour "return what is buffered, or wait
// for a first byte" at all; waits of our own behave alike everywhere, and
// Close ends them at once, which a blocked plain read would not allow.

namespace platform {
namespace {

PortError ErrorForOpen(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortError::AccessDenied;
    case ERROR_INVALID_PARAMETER:
      return PortError::InvalidParameter;
    default:
      return PortError::Other;
  }
}

std::string MessageWithCode(DWORD err) {
  const std::string text = SystemMessage(err);
  return (text.empty() ? text : text + " ") + "(error " + std::to_string(err) + ")";
}

// A port that another program holds is refused with "access denied": no
// sharing is allowed. One that is not there (a cable unplugged, a name that
// no driver gave) is "file not found".
std::string WhyNotOpened(const std::string& devicePath, DWORD err) {
  const std::string device = devicePath + ": ";
  switch (ErrorForOpen(err)) {
    case PortError::NotFound:
      return device + "no such device (unplugged?)";
    case PortError::AccessDenied:
      return device + "in use by another program";
    default:
      return device + MessageWithCode(err);
  }
}

// The receive and transmit queues of the driver. On a handle that is open, a
// failure means the device behind it has gone (wine reports
// ERROR_NOT_READY or ERROR_BROKEN_PIPE once the far side of its
// pseudo-terminal is closed; drivers of unplugged USB cables fail likewise).
bool Queues(HANDLE handle, DWORD* in, DWORD* out) {
  COMSTAT status{};
  DWORD errors = 0;
  if (!ClearCommError(handle, &errors, &status)) return false;
  if (in != nullptr) *in = status.cbInQue;
  if (out != nullptr) *out = status.cbOutQue;
  return true;
}

}  // namespace

struct SerialPort::Device {
  Device(HANDLE handle, HANDLE closed, HANDLE readDone, HANDLE writeDone)
      : handle(handle), closed(closed), readDone(readDone), writeDone(writeDone) {}
  ~Device() {
    CloseHandle(closed);
    CloseHandle(readDone);
    CloseHandle(writeDone);
  }

  HANDLE handle;         // INVALID_HANDLE_VALUE once closed
  const HANDLE closed;   // manual reset; Close sets it to end the waits under way
  const HANDLE readDone;   // the completions of reads and of writes
  const HANDLE writeDone;
  std::mutex reading;  // one read, or wait for input, at a time: each takes bytes from the driver
  std::mutex writing;
  std::mutex lookAheadLock;
  std::string lookAhead;  // bytes a wait for input took from the driver; the next reads return them first
  std::atomic<std::uint32_t> baudRate{0};  // as last set, for the time a write takes on the line

  // One overlapped request, waited for at most `milliseconds` and cancelled
  // then or when the port closes: the bytes it moved, or -1 with *error.
  // Caller holds the port's lock shared and the direction's mutex.
  long Transfer(bool read, void* data, DWORD count, DWORD milliseconds, DWORD* error) {
    OVERLAPPED request{};
    request.hEvent = read ? readDone : writeDone;
    const BOOL done = read ? ReadFile(handle, data, count, nullptr, &request)
                           : WriteFile(handle, data, count, nullptr, &request);
    if (!done) {
      if (GetLastError() != ERROR_IO_PENDING) {
        *error = GetLastError();
        return -1;
      }
      FineTimer fine(milliseconds);
      const HANDLE waits[2] = {request.hEvent, closed};
      if (WaitForMultipleObjects(2, waits, FALSE, milliseconds) != WAIT_OBJECT_0) CancelIoEx(handle, &request);
    }
    // A cancelled request completes at once with what it had moved; only then
    // are its buffer and its OVERLAPPED free again.
    DWORD moved = 0;
    if (GetOverlappedResult(handle, &request, &moved, TRUE)) return static_cast<long>(moved);
    const DWORD err = GetLastError();
    if (err == ERROR_OPERATION_ABORTED || err == ERROR_TIMEOUT) return static_cast<long>(moved);
    *error = err;
    return -1;
  }

  // Moves what a wait for input took into the buffer; the count moved.
  std::size_t TakeLookAhead(char* buffer, std::size_t count) {
    std::lock_guard guard(lookAheadLock);
    const std::size_t n = std::min(count, lookAhead.size());
    std::copy_n(lookAhead.begin(), n, buffer);
    lookAhead.erase(0, n);
    return n;
  }
};

std::shared_ptr<SerialPort> SerialPort::Open(const std::string& devicePath, PortError* error,
                                             std::string* whyNot) {
  PortError ignored;
  if (error == nullptr) error = &ignored;
  // No sharing: a second opener, in this or another program, is refused.
  HANDLE handle = CreateFileW(Utf16FromUtf8(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  DWORD err = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  HANDLE events[3] = {};
  for (HANDLE& event : events)
    if (err == 0 && (event = CreateEventA(nullptr, TRUE, FALSE, nullptr)) == nullptr) err = GetLastError();
  if (err != 0) {
    for (HANDLE event : events)
      if (event != nullptr) CloseHandle(event);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    *error = ErrorForOpen(err);
    if (whyNot != nullptr) *whyNot = WhyNotOpened(devicePath, err);
    return nullptr;
  }
  // All zero: no time-out of the driver's own. A device that is no serial
  // port refuses this, and the break after the open, which callers check.
  COMMTIMEOUTS none{};
  SetCommTimeouts(handle, &none);
  *error = PortError::None;
  return std::shared_ptr<SerialPort>(
      new SerialPort(std::make_unique<Device>(handle, events[0], events[1], events[2]), devicePath));
}

SerialPort::SerialPort(std::unique_ptr<Device> device, std::string path)
    : device_(std::move(device)), path_(std::move(path)) {}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  closing_ = true;
  SetEvent(device_->closed);
  std::unique_lock guard(lock_);
  if (device_->handle != INVALID_HANDLE_VALUE) {
    CloseHandle(device_->handle);
    device_->handle = INVALID_HANDLE_VALUE;
  }
}

bool SerialPort::IsOpen() const {
  std::shared_lock guard(lock_);
  return device_->handle != INVALID_HANDLE_VALUE && !closing_;
}

bool SerialPort::IsLost() {
  std::shared_lock guard(lock_);
  if (lost_ || device_->handle == INVALID_HANDLE_VALUE || closing_) return lost_;
  if (!Queues(device_->handle, nullptr, nullptr)) lost_ = true;
  return lost_;
}

bool SerialPort::SetBreak(bool on) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  if (on ? SetCommBreak(device_->handle) : ClearCommBreak(device_->handle)) return true;
  if (!Queues(device_->handle, nullptr, nullptr)) lost_ = true;
  return false;
}

bool SerialPort::GetLineSettings(LineSettings* settings) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(device_->handle, &dcb)) return false;
  LineSettings s;
  s.baudRate = dcb.BaudRate;
  s.byteSize = dcb.ByteSize;
  s.parity = dcb.Parity == ODDPARITY ? Parity::Odd : dcb.Parity == EVENPARITY ? Parity::Even : Parity::None;
  s.stopBits = dcb.StopBits == TWOSTOPBITS ? StopBits::Two : StopBits::One;
  s.ctsFlow = dcb.fOutxCtsFlow;
  s.xonXoff = dcb.fOutX || dcb.fInX;
  s.dtrOn = dcb.fDtrControl != DTR_CONTROL_DISABLE;
  s.rtsOn = dcb.fRtsControl != RTS_CONTROL_DISABLE;
  *settings = s;
  return true;
}

PortError SerialPort::SetLineSettings(const LineSettings& s) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return PortError::Other;
  if (s.byteSize < 5 || s.byteSize > 8) return PortError::InvalidParameter;
  // A whole new state rather than the driver's changed: what GetCommState
  // reports is not always a state SetCommState takes back (wine fails it on
  // a pseudo-terminal whose speed is no standard one). Binary, no character
  // replaced or dropped, no abort of reads and writes on a line error (a
  // terminal on Linux has none either).
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = s.baudRate;
  dcb.ByteSize = s.byteSize;
  dcb.Parity = s.parity == Parity::Odd ? ODDPARITY : s.parity == Parity::Even ? EVENPARITY : NOPARITY;
  dcb.StopBits = s.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = s.parity != Parity::None;
  dcb.fOutxCtsFlow = s.ctsFlow;
  dcb.fRtsControl = s.ctsFlow ? RTS_CONTROL_HANDSHAKE : s.rtsOn ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  dcb.fDtrControl = s.dtrOn ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fOutX = s.xonXoff;
  dcb.fInX = s.xonXoff;
  // Windows refuses equal XON and XOFF characters even with XON/XOFF off.
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  if (!SetCommState(device_->handle, &dcb))
    return GetLastError() == ERROR_INVALID_PARAMETER ? PortError::InvalidParameter : PortError::Other;
  // Some drivers keep another speed without a word (wine: 38400 for any
  // speed its terminal has no constant for); read it back.
  DCB kept{};
  kept.DCBlength = sizeof kept;
  if (!GetCommState(device_->handle, &kept)) return PortError::Other;
  if (!SpeedKept(s.baudRate, kept.BaudRate)) return PortError::InvalidParameter;
  device_->baudRate = kept.BaudRate;
  return PortError::None;
}

bool SerialPort::BytesWaiting(std::uint32_t* count) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  DWORD queued = 0;
  if (!Queues(device_->handle, &queued, nullptr)) {
    lost_ = true;
    return false;
  }
  std::lock_guard lookAhead(device_->lookAheadLock);
  *count = static_cast<std::uint32_t>(queued + device_->lookAhead.size());
  return true;
}

bool SerialPort::Purge(bool receive, bool transmit) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  if (!receive && !transmit) return true;
  if (receive) {
    std::lock_guard lookAhead(device_->lookAheadLock);
    device_->lookAhead.clear();
  }
  return PurgeComm(device_->handle, (receive ? PURGE_RXCLEAR : 0) | (transmit ? PURGE_TXCLEAR : 0));
}

bool SerialPort::Drain(std::uint32_t milliseconds) {
  // FlushFileBuffers would wait for ever on a stalled line; poll the queue instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  FineTimer fine(1);
  for (;;) {
    {
      std::shared_lock guard(lock_);
      if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
      DWORD queued = 0;
      if (!Queues(device_->handle, nullptr, &queued)) {
        lost_ = true;
        return false;
      }
      if (queued == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

long SerialPort::Read(void* buffer, std::size_t count) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return -1;
  if (count == 0) return 0;
  std::lock_guard reading(device_->reading);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = device_->TakeLookAhead(bytes, count);
  DWORD queued = 0, error = 0;
  if (!Queues(device_->handle, &queued, nullptr)) {
    lost_ = true;
    return done > 0 ? static_cast<long>(done) : -1;
  }
  const DWORD waitMs = readFirstByteMs_;
  if (done == 0 && queued == 0) {
    // Nothing buffered: wait for a first byte, then take what came with it.
    if (waitMs == 0) return 0;
    const long n = device_->Transfer(true, bytes, 1, waitMs, &error);
    if (closing_) return -1;
    if (n < 0) {
      if (!Queues(device_->handle, nullptr, nullptr)) lost_ = true;
      return -1;
    }
    if (n == 0) return 0;
    done = 1;
    if (!Queues(device_->handle, &queued, nullptr)) queued = 0;
  }
  if (queued > 0 && done < count) {
    // These bytes are in the driver's queue, so the request completes at once.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>({count - done, queued, MAXDWORD}));
    const long n = device_->Transfer(true, bytes + done, want, waitMs, &error);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (closing_) return -1;
  return static_cast<long>(done);
}

long SerialPort::Write(const void* data, std::size_t count) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return -1;
  if (count == 0) return 0;
  std::lock_guard writing(device_->writing);
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
  // Twice the bytes' time on the line, and some, as the least a write waits.
  const std::uint64_t bitsPerSecond = std::max<std::uint32_t>(device_->baudRate, 300);
  const std::uint64_t lineMs = 2 * std::uint64_t{want} * 10 * 1000 / bitsPerSecond + 100;
  const DWORD waitMs = static_cast<DWORD>(std::min<std::uint64_t>(std::max<std::uint64_t>(writeTotalMs_, lineMs), MAXDWORD - 1));
  DWORD error = 0;
  const long n = device_->Transfer(false, const_cast<void*>(data), want, waitMs, &error);
  if (n < 0 && !closing_ && !Queues(device_->handle, nullptr, nullptr)) lost_ = true;
  if (closing_ && n <= 0) return -1;
  return n;
}

bool SerialPort::WaitReadable(std::uint32_t milliseconds) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  std::lock_guard reading(device_->reading);
  {
    std::lock_guard lookAhead(device_->lookAheadLock);
    if (!device_->lookAhead.empty()) return true;
  }
  DWORD queued = 0, error = 0;
  if (!Queues(device_->handle, &queued, nullptr)) {
    lost_ = true;
    return true;  // a read would report the failure
  }
  if (queued > 0) return true;
  // The only wait for input that works alike everywhere is a read: the byte
  // it takes is kept for the next read.
  char byte = 0;
  const long n = device_->Transfer(true, &byte, 1, milliseconds, &error);
  if (closing_) return false;
  if (n < 0) {
    if (!Queues(device_->handle, nullptr, nullptr)) lost_ = true;
    return true;
  }
  if (n == 0) return false;
  std::lock_guard lookAhead(device_->lookAheadLock);
  device_->lookAhead.push_back(byte);
  return true;
}

bool SerialPort::WaitWritable(std::uint32_t milliseconds) {
  std::shared_lock guard(lock_);
  if (device_->handle == INVALID_HANDLE_VALUE || closing_) return false;
  // A write waits for the driver itself; here only a queue that has not
  // emptied yet is waited out, as far as the time allows.
  DWORD queued = 0;
  if (!Queues(device_->handle, nullptr, &queued)) {
    lost_ = true;
    return true;
  }
  if (queued == 0) return true;
  FineTimer fine(milliseconds);
  if (WaitForSingleObject(device_->closed, milliseconds) == WAIT_OBJECT_0) return false;
  return Queues(device_->handle, nullptr, &queued) && queued == 0;
}

}  // namespace platform
