#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::uint32_t WAIT_OBJECT_0 = 0;
constexpr std::uint32_t WAIT_TIMEOUT = 258;
constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// A waitable event. An auto-reset event clears itself when a wait returns for
// it; a manual-reset event stays set until Reset. Any events can be waited for
// together with WaitForAnyEvent.
class Event {
 public:
  enum class Kind { AutoReset, ManualReset };
  explicit Event(Kind kind = Kind::AutoReset) : kind_(kind) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when the event was set, WAIT_TIMEOUT otherwise.
  std::uint32_t Wait(std::uint32_t milliseconds);

 private:
  friend std::uint32_t WaitForAnyEvent(Event* const*, std::size_t, std::uint32_t);
  const Kind kind_;
  bool signalled_ = false;
};

// Waits until one of the events is set; returns WAIT_OBJECT_0 + the lowest index
// of a set event (clearing only that one if it is auto-reset), or WAIT_TIMEOUT.
std::uint32_t WaitForAnyEvent(Event* const* events, std::size_t count, std::uint32_t milliseconds);

}  // namespace platform
