#include "session/posted_calls.h"

#include <algorithm>

#include "platform/tick.h"

namespace session {

namespace {

constexpr std::uint32_t kLookMs = 20;

}  // namespace

void PostedCalls::Post(std::function<void()> fn) {
  {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(fn));
  }
  posted_.Set();
}

bool PostedCalls::RunUntil(const std::function<bool()>& done, std::uint32_t milliseconds) {
  const std::uint32_t start = platform::GetTickCount();
  for (;;) {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard guard(lock_);
        if (calls_.empty()) break;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
    if (done()) return true;
    const std::uint32_t spent = platform::GetTickCount() - start;
    if (spent >= milliseconds) return false;
    // What `done` waits for may come from a worker that posts nothing: looked at again soon.
    posted_.Wait(std::min<std::uint32_t>(milliseconds - spent, kLookMs));
  }
}

}  // namespace session
