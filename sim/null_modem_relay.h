#pragma once
#include <string>

#include "sim/device_thread.h"
#include "sim/pty_line.h"

namespace sim {

// A simulated cable from the tool to another serial device, for example the
// pseudo-terminal that socat gives a YMODEM peer: the tool opens ToolPath(),
// and what either end sends reaches the other, optionally at the byte rate of
// 115200 bit/s both ways. Runs on its own thread until Stop or until the far
// device hangs up.
class NullModemRelay {
 public:
  static constexpr std::uint32_t kLineSpeed = 115200;

  NullModemRelay() = default;
  NullModemRelay(const NullModemRelay&) = delete;
  NullModemRelay& operator=(const NullModemRelay&) = delete;
  ~NullModemRelay();

  // Opens the far device and makes the tool's end. False when either fails.
  bool Start(const std::string& farDevice, bool throttle);
  void Stop();
  const std::string& ToolPath() const { return line_.ToolPath(); }

 private:
  void Run();
  // Writes what waits for the far end; false once it has hung up.
  bool FlushToFar();

  PtyLine line_;
  int far_ = -1;
  std::string toFar_;
  DeviceThread thread_;
};

}  // namespace sim
