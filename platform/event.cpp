#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

// One lock and condition for all events keeps wait-for-any simple and exact;
// events are rare, so contention does not matter. They are never destroyed:
// detached workers may still wait or set an event while the program exits,
// and destroying the condition would block exit until their waits end and
// leave a late Set touching freed storage.
std::mutex& EventLock() {
  static std::mutex& lock = *new std::mutex;
  return lock;
}
std::condition_variable& EventChanged() {
  static std::condition_variable& changed = *new std::condition_variable;
  return changed;
}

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
