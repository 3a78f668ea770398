#pragma once
#include <atomic>
#include <cstdint>

#include "gps/gps_status.h"
#include "gps/line_dispatch.h"
#include "platform/event.h"

// The session state that the main dialog shares with its worker threads. The
// workers hold it too, so it stays valid for a worker that outlives the dialog.
struct SessionState {
  std::atomic<bool> running{false};
  std::atomic<bool> readerPaused{false};
  std::atomic<std::int32_t> receiverType{RECEIVER_UNKNOWN};
  SharedGpsStatus gps;
  std::atomic<int> imeiState{0};  // 0 not compared yet, 1 equal, 2 different
  // Set by Stop, reset by Start: the session's workers pause on it, so they
  // see the end at once instead of at their next poll.
  platform::Event ended{platform::Event::Kind::ManualReset};
};
