#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "gps/gps_status.h"
#include "gps/line_dispatch.h"
#include "platform/event.h"
#include "records/recorder.h"
#include "records/records_service.h"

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

  // Where each session's unit record goes, and the records worker that keeps
  // them; set before the first Start. Without records the recorder's records
  // go nowhere and there is no worker.
  std::shared_ptr<records::Recorder> recorder =
      std::make_shared<records::Recorder>(records::Station{}, [](const records::UnitRecord&) {});
  std::shared_ptr<records::RecordsService> records;
  // Start clears it; the first matched label of a session sets it and asks
  // whether the IMEI passed before.
  std::atomic<bool> passedBeforeAsked{false};
};
