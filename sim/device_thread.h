#pragma once
#include <atomic>
#include <functional>
#include <thread>

namespace sim {

// The thread a simulated device runs on: its loop runs until Stop, which asks
// it to end, wakes it and joins it. A loop that waits in poll() for its line
// watches WakeFd() too, so a stop or new work ends the wait at once.
class DeviceThread {
 public:
  DeviceThread();
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // Runs `loop` on a thread named `name`, which tells its CPU time apart from
  // the tool's. Nothing when it runs already.
  void Start(const char* name, std::function<void()> loop);
  // Nothing when it does not run.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // True from Stop until the loop has ended: the loop's cue to return.
  bool Stopping() const { return stopping_; }

  // Readable while a wake-up waits. The descriptor lives as long as this
  // object, so Wake is safe from any thread at any time.
  int WakeFd() const { return wakeFd_; }
  void Wake();
  // Takes the waiting wake-ups, once poll() has found WakeFd() readable.
  void TakeWake();

 private:
  const int wakeFd_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace sim
