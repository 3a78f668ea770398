#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "platform/event.h"

namespace platform {

// What each system's handlers of stop requests hand on: the request's name,
// set as the event, then told to the listener (see stop_requests.h).
class StopRequestState {
 public:
  Event requested{Event::Kind::ManualReset};

  // On the thread that took the request, never in a signal handler.
  void Take(const char* name);
  std::string Name();
  void SetListener(std::function<void()> listener);

 private:
  std::mutex lock_;      // guards name_ and listener_
  std::mutex callLock_;  // held while a listener runs, so a replaced one has returned
  std::string name_;
  std::function<void()> listener_;
};

StopRequestState& TheStopRequestState();

}  // namespace platform
