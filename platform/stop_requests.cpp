#include "platform/stop_requests.h"

#include "platform/stop_request_state.h"

namespace platform {

void StopRequestState::Take(const char* name) {
  {
    std::lock_guard guard(lock_);
    if (name_.empty()) name_ = name;
  }
  requested.Set();
  std::lock_guard calling(callLock_);
  std::function<void()> listener;
  {
    std::lock_guard guard(lock_);
    listener = listener_;
  }
  if (listener) listener();
}

std::string StopRequestState::Name() {
  std::lock_guard guard(lock_);
  return name_;
}

void StopRequestState::SetListener(std::function<void()> listener) {
  std::lock_guard calling(callLock_);
  std::lock_guard guard(lock_);
  listener_ = std::move(listener);
}

StopRequestState& TheStopRequestState() {
  static StopRequestState state;
  return state;
}

Event& StopRequested() { return TheStopRequestState().requested; }
std::string StopRequestName() { return TheStopRequestState().Name(); }
void SetStopListener(std::function<void()> listener) { TheStopRequestState().SetListener(std::move(listener)); }

}  // namespace platform
