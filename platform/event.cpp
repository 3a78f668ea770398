#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

// One lock and condition for all events keeps wait-for-any simple and exact;
// events are rare, so contention does not matter. They are made once and never
// destroyed: a worker may still wait on an event, or set one, while the
// program's static objects are destroyed at exit, and destroying a condition
// variable blocks until its waiters have left.
struct EventStorage {
  std::mutex lock;
  std::condition_variable changed;
};
EventStorage& Storage() {
  static EventStorage* const storage = new EventStorage;
  return *storage;
}
std::mutex& EventLock() { return Storage().lock; }
std::condition_variable& EventChanged() { return Storage().changed; }

}  // namespace

void Event::Set() {
  {
    std::lock_guard guard(EventLock());
    signalled_ = true;
  }
  EventChanged().notify_all();
}

void Event::Reset() {
  std::lock_guard guard(EventLock());
  signalled_ = false;
}

std::uint32_t Event::Wait(std::uint32_t milliseconds) {
  Event* self = this;
  return WaitForAnyEvent(&self, 1, milliseconds);
}

std::uint32_t WaitForAnyEvent(Event* const* events, std::size_t count, std::uint32_t milliseconds) {
  std::unique_lock guard(EventLock());
  auto takeFirstSet = [&]() -> std::size_t {
    for (std::size_t i = 0; i < count; ++i) {
      if (events[i]->signalled_) {
        if (events[i]->kind_ == Event::Kind::AutoReset) events[i]->signalled_ = false;
        return i;
      }
    }
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (std::size_t i = takeFirstSet(); i < count) return kEventSignalled + static_cast<std::uint32_t>(i);
    if (milliseconds == kWaitForever) {
      EventChanged().wait(guard);
    } else if (EventChanged().wait_until(guard, deadline) == std::cv_status::timeout) {
      if (std::size_t i = takeFirstSet(); i < count) return kEventSignalled + static_cast<std::uint32_t>(i);
      return kWaitTimeout;
    }
  }
}

}  // namespace platform
