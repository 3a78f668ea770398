#pragma once
#include <cstdint>
#include <memory>

#include "platform/event.h"
#include "platform/serial_port.h"
#include "serial/session_log.h"

namespace gps {

// The session as the GPS cold-start sequence sees it. Called on the
// sequence's own thread.
class IColdStartHost : public virtual serial::ISessionLog {
 public:
  // The kind of receiver seen so far (RECEIVER_UNKNOWN, RECEIVER_SIRF, RECEIVER_MTK).
  virtual std::int32_t ReceiverType() = 0;
  // The next valid sentence starts a new time-to-first-fix measurement.
  virtual void RestartFirstFixTiming() = 0;
  // Enables the "GPS  ColdStart" button again.
  virtual void EnableColdStartButton() = 0;
  // Set (manual reset) once the session has ended; the sequence pauses on it.
  virtual platform::Event& SessionEnded() = 0;

 protected:
  ~IColdStartHost() = default;
};

// Fixed pauses and waits of the sequence, in milliseconds.
struct ColdStartTiming {
  std::uint32_t startPause = 3000;
  std::uint32_t epoGap = 200;
  std::uint32_t afterTrackerSpeed = 100;
  std::uint32_t sentenceWait = 3000;
  std::uint32_t mtkColdToTest = 1000;
  std::uint32_t mtkTestToQuery = 300;
  std::uint32_t sirfGap = 100;
};

// Switches the tracker through to its GPS receiver ("qz+EPO\r" three times),
// moves the port to the receiver's speed, waits for valid sentences (retrying
// up to four times from the tracker's speed of 115200), then sends the
// receiver's cold-start commands and restarts the time-to-first-fix
// measurement. The port keeps the last speed set. If the session ends while
// the sequence runs, it ends at once, even within a pause or a wait, writes
// nothing more, and leaves the button to the session; so it does when its port
// is closed or goes away (the cable pulled). Returns 1.
std::uint32_t GpsColdStartThread(std::shared_ptr<IColdStartHost> host, platform::PortHandle port,
                                 ColdStartTiming timing = {});

}  // namespace gps
