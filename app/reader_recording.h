#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/session_state.h"
#include "records/recorder.h"

// The GPS status as the unit's record takes it: the time to first fix once
// known, the fix, the satellites used and the highest SNR among those in view.
records::FixObservation FixObservationOf(const GPS_STATUS& status);

// What the session reader tells the unit's record beyond the boxes it fills:
// the receiver kind when it changes, the fix after each parsed sentence, and
// the tracker's firmware text from its answer to "qz+fwv". On the reader
// thread; each call takes the recorder's lock for a copy or two.
class ReaderRecording {
 public:
  explicit ReaderRecording(SessionState& state) : state_(state) {}

  // Complete lines received, before the line dispatch takes them.
  void LinesReceived(std::string_view lines);
  // After the line dispatch has handled a read.
  void ReadHandled();
  // After a $GPRMC, $GPGSA or $GPGSV has been parsed.
  void SentenceParsed();

 private:
  SessionState& state_;
  std::int32_t receiver_ = RECEIVER_UNKNOWN;
  // The lines since the echo "qz+fwv", until its answer has given the firmware text.
  std::string firmwareAnswer_;
  bool awaitingFirmware_ = false;
};
