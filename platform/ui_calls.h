#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

namespace platform {

// Calls that worker threads hand to the user-interface thread. A worker's
// call blocks until the user-interface thread has carried it out, which it
// does from its event loop (through the wake-up hook) and from every wait for
// a worker (WaitServing), so a worker caught in a call can always finish.
// Each call is addressed to a target, normally a dialog; once the target is
// closed, or the UiCalls object is gone, its calls do not run and their
// callers return at once. A worker therefore holds only a target.
class UiCalls {
  struct Core;

 public:
  class Target {
   public:
    // From any thread: runs fn on the user-interface thread and returns true
    // once it has run; false, without running it, when the target is closed.
    // On the user-interface thread itself fn runs at once.
    bool Call(const std::function<void()>& fn);
    bool OnUiThread() const;

   private:
    friend class UiCalls;
    explicit Target(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    const std::shared_ptr<Core> core_;
    bool open_ = true;  // guarded by the core's lock
  };
  using TargetHandle = std::shared_ptr<Target>;

  // The constructing thread is the user-interface thread. wakeUp is called on
  // any thread and must make the user-interface thread call ServePending soon.
  explicit UiCalls(std::function<void()> wakeUp);
  // Refuses every later call and releases the callers still waiting.
  ~UiCalls();
  UiCalls(const UiCalls&) = delete;
  UiCalls& operator=(const UiCalls&) = delete;

  bool OnUiThread() const;

  TargetHandle OpenTarget();
  // On the user-interface thread: the target's pending and later calls are dropped.
  void CloseTarget(const TargetHandle& target);
  bool Call(const TargetHandle& target, const std::function<void()>& fn) { return target->Call(fn); }

  // On the user-interface thread: carries out every call waiting now.
  void ServePending();
  // On the user-interface thread: waits until one of the events is set, at most
  // the time given, carrying out calls meanwhile and running the wait hooks.
  // The result is WaitForAnyEvent's (kEventSignalled + the lowest index set, or
  // kWaitTimeout); with no events it waits the whole time.
  std::uint32_t WaitServing(Event* const* events, std::size_t count, std::uint32_t milliseconds);
  // The same for the end of a thread. True when it ended.
  bool WaitServing(WorkerThread& thread, std::uint32_t milliseconds);

  // What the application does while the user-interface thread is in a served
  // wait, so that its windows keep painting: `begins` as a wait begins,
  // `meanwhile` about every kWaitHookPeriodMs while it lasts, `ends` as it ends.
  // Each may be empty. Set and run on the user-interface thread.
  struct WaitHooks {
    std::function<void()> begins;
    std::function<void()> meanwhile;
    std::function<void()> ends;
  };
  static constexpr std::uint32_t kWaitHookPeriodMs = 20;
  void SetWaitHooks(WaitHooks hooks) { waitHooks_ = std::move(hooks); }

 private:
  const std::shared_ptr<Core> core_;
  WaitHooks waitHooks_;
};

}  // namespace platform
