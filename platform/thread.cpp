#include "platform/thread.h"

#include <thread>

namespace platform {

std::shared_ptr<WorkerThread> WorkerThread::Start(Routine routine) {
  std::shared_ptr<WorkerThread> self(new WorkerThread());
  std::thread([self, routine = std::move(routine)]() mutable {
    self->exitCode_ = routine();
    self->ended_.Set();  // the event's lock publishes exitCode_ to waiters
  }).detach();
  return self;
}

bool WorkerThread::Wait(std::uint32_t milliseconds) {
  return ended_.Wait(milliseconds) == kEventSignalled;
}

bool WorkerThread::HasEnded() { return Wait(0); }

}  // namespace platform
