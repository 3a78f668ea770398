#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/device_thread.h"
#include "sim/pty_line.h"

namespace sim {

// A simulated IMEI label scanner on a pseudo-terminal at 9600 bit/s: each
// scan types the label followed by a carriage return, whole or in pieces.
class SimLabelScanner {
 public:
  static constexpr std::uint32_t kScannerSpeed = 9600;

  SimLabelScanner() = default;
  ~SimLabelScanner();
  SimLabelScanner(const SimLabelScanner&) = delete;
  SimLabelScanner& operator=(const SimLabelScanner&) = delete;

  bool Start();
  void Stop();
  std::string DevicePath() const { return devicePath_; }
  std::uint32_t ToolLineSpeed() const;

  // Sends label + "\r"; with piece sizes, in those pieces (the rest last),
  // `gap` apart.
  void Scan(const std::string& label, const std::vector<std::size_t>& pieces = {},
            std::chrono::milliseconds gap = std::chrono::milliseconds(300));

 private:
  struct Piece {
    Clock::time_point due;
    std::string bytes;
  };
  void Run();

  mutable std::mutex lock_;
  PtyLine line_;
  std::vector<Piece> pending_;
  std::string devicePath_;
  DeviceThread thread_;
};

}  // namespace sim
