#include "platform/ui_calls.h"

#include <chrono>
#include <condition_variable>

namespace platform {

class UiCalls::Target {
 public:
  bool open = true;  // written and read under UiCalls::lock_
};

struct UiCalls::PendingCall {
  TargetHandle target;
  const std::function<void()>* fn;
  bool finished = false;  // ran, or dropped because its target closed
  bool ran = false;
  std::condition_variable done;
};

UiCalls::UiCalls(std::function<void()> wakeUp) : uiThread_(std::this_thread::get_id()), wakeUp_(std::move(wakeUp)) {}

UiCalls::TargetHandle UiCalls::OpenTarget() { return std::make_shared<Target>(); }

void UiCalls::CloseTarget(const TargetHandle& target) {
  std::lock_guard guard(lock_);
  target->open = false;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if ((*it)->target == target) {
      (*it)->finished = true;
      (*it)->done.notify_all();
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

bool UiCalls::Call(const TargetHandle& target, const std::function<void()>& fn) {
  if (OnUiThread()) {
    {
      std::lock_guard guard(lock_);
      if (!target->open) return false;
    }
    fn();
    return true;
  }
  auto call = std::make_shared<PendingCall>();
  call->target = target;
  call->fn = &fn;
  std::unique_lock guard(lock_);
  if (!target->open) return false;
  queue_.push_back(call);
  callQueued_.Set();
  guard.unlock();
  wakeUp_();
  guard.lock();
  call->done.wait(guard, [&] { return call->finished; });
  return call->ran;
}

bool UiCalls::ServeOne() {
  std::unique_lock guard(lock_);
  if (queue_.empty()) return false;
  std::shared_ptr<PendingCall> call = queue_.front();
  queue_.pop_front();
  guard.unlock();
  (*call->fn)();
  guard.lock();
  call->ran = true;
  call->finished = true;
  call->done.notify_all();
  return true;
}

void UiCalls::ServePending() {
  while (ServeOne()) {
  }
}

bool UiCalls::WaitServing(WorkerThread& thread, std::uint32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  Event* events[] = {&thread.Ended(), &callQueued_};
  for (;;) {
    ServePending();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::uint32_t wait = left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
    std::uint32_t r = WaitForAnyEvent(events, 2, wait);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_TIMEOUT) {
      ServePending();
      return thread.HasEnded();
    }
  }
}

}  // namespace platform
