#include "gps/sentence_signal.h"

#include <memory>

namespace gps {

std::mutex g_sentenceWaitLock;
bool g_sentenceWaitArmed = false;
platform::Event* g_sentenceWaitEvent = nullptr;

void SignalSentenceArrived() {
  std::lock_guard guard(g_sentenceWaitLock);
  if (g_sentenceWaitArmed && g_sentenceWaitEvent != nullptr) g_sentenceWaitEvent->Set();
}

bool WaitForSentence(std::uint32_t milliseconds, platform::Event* cancel) {
  auto event = std::make_unique<platform::Event>(platform::Event::Kind::AutoReset);
  {
    std::lock_guard guard(g_sentenceWaitLock);
    g_sentenceWaitEvent = event.get();
    g_sentenceWaitArmed = true;
  }
  platform::Event* events[] = {event.get(), cancel};
  const std::uint32_t result = platform::WaitForAnyEvent(events, cancel != nullptr ? 2 : 1, milliseconds);
  {
    std::lock_guard guard(g_sentenceWaitLock);
    g_sentenceWaitArmed = false;
    g_sentenceWaitEvent = nullptr;
  }
  return result == platform::kEventSignalled;
}

}  // namespace gps
