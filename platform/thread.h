#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event.h"

namespace platform {

// A worker thread whose end can be waited for with a time-out. The thread runs
// detached: dropping the last handle neither joins nor stops it, just as
// closing a thread handle leaves the thread running.
class WorkerThread {
 public:
  using Routine = std::function<std::uint32_t()>;

  // Starts the routine on a new thread; its result becomes the exit code.
  static std::shared_ptr<WorkerThread> Start(Routine routine);

  // True when the thread ended within the time-out.
  bool Wait(std::uint32_t milliseconds);
  bool HasEnded();
  // Exit code once ended; undefined before.
  std::uint32_t ExitCode() const { return exitCode_; }
  // Set (manual reset) once the routine has returned; for waits on several things.
  Event& Ended() { return ended_; }

 private:
  WorkerThread() = default;
  Event ended_{Event::Kind::ManualReset};
  std::uint32_t exitCode_ = 0;
};

using ThreadHandle = std::shared_ptr<WorkerThread>;

}  // namespace platform
