#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

namespace platform {

enum class PortError { None, NotFound, AccessDenied, InvalidParameter, Other };

enum class Parity : std::uint8_t { None, Odd, Even };
enum class StopBits : std::uint8_t { One, Two };

// Line settings of a serial port; always raw 8-bit binary transfer, no echo
// and no character translation.
struct LineSettings {
  std::uint32_t baudRate = 0;
  std::uint8_t byteSize = 8;  // 5..8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool ctsFlow = false;  // hardware flow control
  bool xonXoff = false;  // software flow control, both directions
  bool dtrOn = true;     // false holds DTR off
  bool rtsOn = true;     // false holds RTS off
};

struct Timeouts {
  // How long a read with nothing buffered waits for a first byte; 0 returns at once.
  std::uint32_t readFirstByteMs = 0;
  // How long a write may wait for room in the driver's queue; 0 writes what fits now.
  std::uint32_t writeTotalMs = 0;
};

// An open serial device. Shared by threads through PortHandle: after Close every
// operation fails cleanly, waits under way end at once, and the descriptor
// number, which the system may hand out again, is never touched again.
class SerialPort {
 public:
  // Opens read/write and exclusively (a second open of the same device, in this
  // or another process, fails with AccessDenied). Null on failure; then
  // *whyNot, when given, tells the user why (see PortDiagnosis).
  static std::shared_ptr<SerialPort> Open(const std::string& devicePath, PortError* error,
                                          std::string* whyNot = nullptr);

  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  void Close();
  bool IsOpen() const;
  // True once the device has gone away: hung up (a USB device unplugged, the
  // far side of a pseudo-terminal closed) or failing with EIO or ENODEV. It
  // never comes back on this handle. Looks at the device, so it is true even
  // before an operation has failed; false after Close unless seen before.
  bool IsLost();
  const std::string& Path() const { return path_; }

  bool SetBreak(bool on);
  bool GetLineSettings(LineSettings* settings);
  // PortError::None on success; InvalidParameter when the driver refuses a value.
  PortError SetLineSettings(const LineSettings& settings);
  void SetTimeouts(const Timeouts& timeouts);
  Timeouts GetTimeouts() const;

  // Bytes waiting in the receive queue; false when the device fails or is gone.
  bool BytesWaiting(std::uint32_t* count);
  bool Purge(bool receive, bool transmit);
  // Waits, at most the time given, until the transmit queue is empty.
  bool Drain(std::uint32_t milliseconds);

  // Count read (0 after the read time-out), or -1 when the read fails.
  long Read(void* buffer, std::size_t count);
  // Count written (possibly less than asked after the write time-out), or -1.
  long Write(const void* data, std::size_t count);
  long Write(const std::string& text) { return Write(text.data(), text.size()); }

  // True as soon as a read (write) would move bytes or report a failure;
  // false after the time-out or when the port is closed.
  bool WaitReadable(std::uint32_t milliseconds);
  bool WaitWritable(std::uint32_t milliseconds);

 private:
  SerialPort(int fd, int wakeFd, std::string path);
  // Polls for the events; the descriptor's revents, POLLNVAL once closing.
  // Caller holds lock_ shared.
  short WaitFor(short events, int milliseconds);
  // Remembers a failure that means the device is gone; returns false for the caller's result.
  bool Failed(int err);

  mutable std::shared_mutex lock_;  // shared by operations, exclusive for Close
  int fd_;
  const int wakeFd_;  // eventfd that Close signals to end waits; lives as long as the object
  std::atomic<bool> closing_{false};
  std::atomic<bool> lost_{false};
  std::atomic<std::uint32_t> readFirstByteMs_{0};
  std::atomic<std::uint32_t> writeTotalMs_{0};
  const std::string path_;
};

using PortHandle = std::shared_ptr<SerialPort>;

}  // namespace platform
