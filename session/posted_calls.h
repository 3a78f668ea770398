#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/event.h"

namespace session {

// The calls that workers post to a thread without an event loop (the
// command line's): Post from any thread, and the thread runs them in its waits.
class PostedCalls {
 public:
  void Post(std::function<void()> fn);
  // Runs what is posted until `done` holds or the time has passed; true when
  // it holds. `done` is asked on the calling thread after the calls waiting
  // have run, and every few milliseconds.
  bool RunUntil(const std::function<bool()>& done, std::uint32_t milliseconds);

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;
  platform::Event posted_;
};

}  // namespace session
