#include "platform/ui_calls.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"

namespace platform {
namespace {

struct PendingCall {
  const UiCalls::Target* target;
  const std::function<void()>* fn;
  bool finished = false;  // ran, or dropped because its target closed
  bool ran = false;
  std::condition_variable done;
};

void Finish(PendingCall& call, bool ran) {
  call.ran = ran;
  call.finished = true;
  call.done.notify_all();
}

}  // namespace

// What targets share with their UiCalls; it outlives the UiCalls for workers
// that still hold a target.
struct UiCalls::Core {
  std::thread::id uiThread;
  std::function<void()> wakeUp;
  std::mutex lock;
  std::deque<std::shared_ptr<PendingCall>> queue;
  Event callQueued;
  bool shutDown = false;

  // Takes the next call from the queue and runs it; false when there is none.
  bool ServeOne() {
    std::unique_lock guard(lock);
    if (queue.empty()) return false;
    std::shared_ptr<PendingCall> call = queue.front();
    queue.pop_front();
    guard.unlock();
    (*call->fn)();
    guard.lock();
    Finish(*call, true);
    return true;
  }
};

bool UiCalls::Target::OnUiThread() const { return std::this_thread::get_id() == core_->uiThread; }

bool UiCalls::Target::Call(const std::function<void()>& fn) {
  Core& core = *core_;
  if (OnUiThread()) {
    {
      std::lock_guard guard(core.lock);
      if (!open_ || core.shutDown) return false;
    }
    fn();
    return true;
  }
  auto call = std::make_shared<PendingCall>();
  call->fn = &fn;
  std::unique_lock guard(core.lock);
  if (!open_ || core.shutDown) return false;
  call->target = this;
  core.queue.push_back(call);
  core.callQueued.Set();
  core.wakeUp();  // under the lock, so it never runs after shutdown
  call->done.wait(guard, [&] { return call->finished; });
  return call->ran;
}

UiCalls::UiCalls(std::function<void()> wakeUp) : core_(std::make_shared<Core>()) {
  core_->uiThread = std::this_thread::get_id();
  core_->wakeUp = std::move(wakeUp);
}

UiCalls::~UiCalls() {
  std::lock_guard guard(core_->lock);
  core_->shutDown = true;
  for (auto& call : core_->queue) Finish(*call, false);
  core_->queue.clear();
}

bool UiCalls::OnUiThread() const { return std::this_thread::get_id() == core_->uiThread; }

UiCalls::TargetHandle UiCalls::OpenTarget() { return TargetHandle(new Target(core_)); }

void UiCalls::CloseTarget(const TargetHandle& target) {
  std::lock_guard guard(core_->lock);
  target->open_ = false;
  for (auto it = core_->queue.begin(); it != core_->queue.end();) {
    if ((*it)->target == target.get()) {
      Finish(**it, false);
      it = core_->queue.erase(it);
    } else {
      ++it;
    }
  }
}

void UiCalls::ServePending() {
  while (core_->ServeOne()) {
  }
}

std::uint32_t UiCalls::WaitServing(Event* const* events, std::size_t count, std::uint32_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  // Rounded up, so the wait never ends before its time.
  const auto msUntil = [](Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0));
  };
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  const WaitHooks hooks = waitHooks_;  // a hook may replace them
  auto nextHook = Clock::now() + std::chrono::milliseconds(kWaitHookPeriodMs);
  std::vector<Event*> all(events, events + count);
  all.push_back(&core_->callQueued);
  if (hooks.begins) hooks.begins();
  std::uint32_t result = kWaitTimeout;
  for (;;) {
    ServePending();
    // Also while calls keep arriving, so the hook gets its turn.
    if (hooks.meanwhile && msUntil(nextHook) == 0) {
      hooks.meanwhile();
      nextHook = Clock::now() + std::chrono::milliseconds(kWaitHookPeriodMs);
    }
    const std::uint32_t left = msUntil(deadline);
    const std::uint32_t slice = hooks.meanwhile ? std::min(left, msUntil(nextHook)) : left;
    const std::uint32_t r = WaitForAnyEvent(all.data(), all.size(), slice);
    if (r != kWaitTimeout && r - kEventSignalled < count) {
      result = r;
      break;
    }
    // Past the deadline a call still arriving is served, but does not extend the wait.
    if (left == 0 || (r == kWaitTimeout && slice == left)) {
      ServePending();
      result = WaitForAnyEvent(events, count, 0);
      break;
    }
  }
  if (hooks.ends) hooks.ends();
  return result;
}

bool UiCalls::WaitServing(WorkerThread& thread, std::uint32_t milliseconds) {
  Event* ended = &thread.Ended();
  return WaitServing(&ended, 1, milliseconds) == kEventSignalled;
}

}  // namespace platform
