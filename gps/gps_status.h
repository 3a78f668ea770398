#pragma once
#include <cstdint>
#include <mutex>

namespace gps {

// One satellite of the sky view and the signal bars.
struct SATELLITE_SLOT {
  char prn[3];         // satellite number as received, at most 2 characters; empty = free slot
  bool used;           // listed as used in the latest $GPGSA
  std::int32_t snr;    // signal-to-noise ratio as received, 0 when not given
  std::int32_t x, y;   // centre of its circle in the sky view, dialog client pixels
};

constexpr int kSatelliteSlots = 12;

// Where the satellites' positions put the zenith of the sky view; the horizon
// is 63 pixels around it, north up.
constexpr int kSkyCentreX = 93;
constexpr int kSkyCentreY = 116;

// The GPS receiver's status as the panel paints it: ready-to-draw texts, each
// NUL-terminated within its field.
struct GPS_STATUS {
  SATELLITE_SLOT sats[kSatelliteSlots];  // latest $GPGSV cycle, slot = (message - 1) * 4 + position
  char dateText[15];       // local date, yyyy/mm/dd
  char timeText[10];       // local time, hh:mm:ss
  char courseText[10];     // course over ground as received, or "0"
  char speedText[10];      // whole km/h and " Km/hr"
  char fixText[10];        // "No Fix", "2D" or "3D"
  char hdopText[10];       // as received
  char pdopText[10];       // as received
  char latHemisphere[10];  // N/S as received
  char latText[15];        // dd`mm.ffff'
  char lonHemisphere[10];  // E/W as received
  char lonText[15];        // ddd`mm.ffff'
  std::int32_t satsInView;
  char ttffText[64];                 // time to first fix, "N Sec"
  std::uint32_t firstSentenceTick;   // tick of the first valid sentence since the last reset; 0 = none yet
  bool ttffKnown;
  bool rmcValid;  // a position has been parsed: course, speed and position are shown
  bool gsaValid;  // fix, HDOP and PDOP are shown
  bool gsvValid;  // the satellites are shown
};

// The status record with the lock that keeps a reader from seeing a text half
// rewritten: the parsers change it under the lock on the reader thread, the
// panel paints from a snapshot on the user-interface thread.
class SharedGpsStatus {
 public:
  // Everything empty, as at dialog initialisation.
  SharedGpsStatus() : status_{} {}
  SharedGpsStatus(const SharedGpsStatus&) = delete;
  SharedGpsStatus& operator=(const SharedGpsStatus&) = delete;

  GPS_STATUS Snapshot() const {
    std::lock_guard guard(lock_);
    return status_;
  }

  // Runs change(GPS_STATUS&) under the lock.
  template <typename Change>
  void Update(Change&& change) {
    std::lock_guard guard(lock_);
    change(status_);
  }

  // Makes the next valid sentence start a new time-to-first-fix measurement
  // (GPS on, end of a cold start). The old text stays until a new one is taken.
  void RestartFirstFixTiming() {
    Update([](GPS_STATUS& s) {
      s.firstSentenceTick = 0;
      s.ttffKnown = false;
    });
  }

 private:
  mutable std::mutex lock_;
  GPS_STATUS status_;
};

}  // namespace gps
