#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace sim {

using Clock = std::chrono::steady_clock;

// Paces bytes at a line's byte rate: byte k of a busy stretch may cross at
// start + k / rate. An idle line saves up no credit.
class BytePacer {
 public:
  // How many of `wanted` bytes may cross now.
  std::size_t Allowed(Clock::time_point now, double bytesPerSecond, std::size_t wanted);
  // Books `bytes` as sent; `moreWaiting` keeps the line busy, so lateness of the
  // next look is not lost as idle time.
  void Charge(std::size_t bytes, double bytesPerSecond, bool moreWaiting);
  // Time until the next byte may cross; zero when it may cross now.
  Clock::duration Delay(Clock::time_point now) const;

 private:
  Clock::time_point next_{};
  bool busy_ = false;
};

// The device end of a simulated serial cable: a pseudo-terminal whose slave
// side the tool opens as its port. Like a real UART it works at its own line
// speed: while the speed the tool set differs, what the device sends arrives
// garbled and what the tool sends is lost. Optionally the line is throttled to
// the real byte rate of its speed (speed / 10 bytes per second, both ways).
// Not thread-safe: one thread drives it.
class PtyLine {
 public:
  PtyLine() = default;
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  ~PtyLine();

  // Creates the pseudo-terminal, raw, at the given speed. False on failure.
  bool Open(std::uint32_t deviceSpeed);
  // Closes both ends, so the tool's port hangs up; what was queued is dropped.
  void Close();
  const std::string& ToolPath() const { return slavePath_; }
  int PollFd() const { return master_; }

  void SetThrottle(bool on) { throttle_ = on; }
  void SetDeviceSpeed(std::uint32_t speed) { deviceSpeed_ = speed; }
  std::uint32_t DeviceSpeed() const { return deviceSpeed_; }
  // The speed the tool has set on its side of the line.
  std::uint32_t ToolSpeed() const;
  bool SpeedsMatch() const { return ToolSpeed() == deviceSpeed_; }

  // Takes what the tool sent, within the throttle's allowance. *garbled tells
  // that the speeds differ, so the device cannot make sense of the bytes.
  std::string Receive(bool* garbled);
  // False while the throttle holds input back; then poll for it after InputDelay.
  bool CanReceiveNow() const { return InputDelay() == Clock::duration::zero(); }
  Clock::duration InputDelay() const;

  // Queues bytes for sending; Pump sends what the line allows now.
  // A device keeps sending when nobody listens; beyond kMaxQueued the oldest
  // bytes are lost, and while the line is closed all of them.
  void Queue(std::string_view bytes);
  void Pump();
  bool HasOutput() const { return !outgoing_.empty(); }
  // Time until the throttle lets the next queued byte go, zero when it can go now.
  Clock::duration OutputDelay() const;

 private:
  static constexpr std::size_t kMaxQueued = 256 * 1024;
  double BytesPerSecond() const { return deviceSpeed_ / 10.0; }

  int master_ = -1;
  int slave_ = -1;  // held open so the line survives the tool closing its port
  std::string slavePath_;
  std::uint32_t deviceSpeed_ = 115200;
  bool throttle_ = false;
  std::deque<char> outgoing_;
  BytePacer sendPacer_;
  BytePacer receivePacer_;
};

// What a byte turns into when it is sent at the wrong speed: never a control
// character or printable text, so it cannot pass for an answer.
char GarbledByte(char c);

}  // namespace sim
