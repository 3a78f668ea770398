#include "platform/tick.h"

#include <chrono>
#include <thread>

#include "platform/timer_resolution.h"

namespace platform {

std::uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(std::uint32_t milliseconds) {
  FineTimer fine(milliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
