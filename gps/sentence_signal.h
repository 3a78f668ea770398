#pragma once
#include <cstdint>
#include <mutex>

#include "platform/event.h"

namespace gps {

// The signal by which the line dispatch tells a waiting cold-start sequence
// that a checksum-valid sentence arrived. Both globals are read and written
// only under g_sentenceWaitLock, so the reader's test-and-signal and the
// waiter's disarm-and-close never interleave and no signal reaches an event
// that has gone.
extern std::mutex g_sentenceWaitLock;
extern bool g_sentenceWaitArmed;
extern platform::Event* g_sentenceWaitEvent;  // auto-reset; null while nobody waits

constexpr std::uint32_t kSentenceWaitMs = 3000;

// Signals the waiter, if one is armed. Called for every valid sentence.
void SignalSentenceArrived();

// Creates the event, arms the signal, waits, disarms and closes it. True when
// a valid sentence arrived within the time; false at once when `cancel` is
// set meanwhile.
bool WaitForSentence(std::uint32_t milliseconds = kSentenceWaitMs, platform::Event* cancel = nullptr);

}  // namespace gps
