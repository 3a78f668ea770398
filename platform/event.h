#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::uint32_t kEventSignalled = 0;
constexpr std::uint32_t kWaitTimeout = 258;
constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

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
  // kEventSignalled when the event was set, kWaitTimeout otherwise.
  std::uint32_t Wait(std::uint32_t milliseconds);

 private:
  friend std::uint32_t WaitForAnyEvent(Event* const*, std::size_t, std::uint32_t);
  const Kind kind_;
  bool signalled_ = false;
};

// Waits until one of the events is set; returns kEventSignalled + the lowest index
// of a set event (clearing only that one if it is auto-reset), or kWaitTimeout.
std::uint32_t WaitForAnyEvent(Event* const* events, std::size_t count, std::uint32_t milliseconds);

}  // namespace platform
