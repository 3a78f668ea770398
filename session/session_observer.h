#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "gps/gps_status.h"
#include "platform/colorref.h"

namespace session {

// A port as the port list holds it: the name a session opens (a tty name such
// as "ttyUSB0", "COM1", an alias or a device path) and, where the system has
// one, the name that stays the same across plugging (/dev/serial/by-id or
// by-path); empty when there is none.
struct PortEntry {
  std::string name;
  std::string stableName;

  bool operator==(const PortEntry&) const = default;
};

// Why a session ended.
enum class EndReason {
  User,          // Stop
  PortLost,      // the tracker's port went away
  WindowClosed,  // the main window closed during the session
  Signal,        // a stop request from outside (SIGTERM, Ctrl+C, ...)
  TimeOut,       // the caller's time for the unit ran out
};

// The reason as records and JSON lines name it: "stop", "port lost",
// "close", "signal", "timed out".
const char* EndReasonText(EndReason reason);

// What Start's device answer check found.
struct DeviceAnswer {
  bool found = false;
  // Why not: the log's failure line ("Open COM port fail!!", "Device does not
  // found!!") and its cause where known; empty when found.
  std::string failure;
  std::string cause;
  // The GSM module's identification in its answer to "ati" (lines joined by CR LF).
  std::string moduleIdentity;
};

// The tracker's texts a session shows besides the log.
enum class IdentityText {
  Firmware,     // its answer to "qz+fwv"
  GpsVersion,   // the receiver's "Version:" text (box 1011)
  GpsVersion2,  // its "Version2:" text or the MediaTek firmware text (box 1012)
};

// A label compared with the IMEI the tracker reported.
struct LabelComparison {
  std::string label;  // without its line end
  std::string imei;
  bool matched = false;
  // A 15-digit label or IMEI whose check digit is wrong: probably misread.
  bool checkDigitWrong = false;
};

// Where the GPS cold-start sequence stands.
enum class ColdStartStep {
  Began,     // the button was pressed; the sequence runs
  Finished,  // the receiver got its cold-start commands; the button is free again
};

// What a device session tells as it happens, as plain values. Calls come on
// the thread where the thing happened: the caller of Start, Stop and the
// test commands, or one of the session's workers (the reader, the scanner
// reader, the cold start); an observer that shows them elsewhere carries them
// over itself. Each call returns before the session goes on, so an observer
// sees them in order. Every event has an empty default.
class ISessionObserver {
 public:
  virtual ~ISessionObserver() = default;

  // A line for the session log, as the window's log shows it: the bytes the
  // tracker sent (a received line with its carriage return) or the tool's own
  // texts ("Device found!!\r"), in their colour.
  virtual void SessionLogged(std::string_view /*text*/, platform::COLORREF /*colour*/) {}
  // A failure and the line that tells why, both just logged ("Open COM1 port
  // fail!!", "/dev/ttyS0: no such device (unplugged?)").
  virtual void ProblemReported(const std::string& /*failure*/, const std::string& /*cause*/) {}

  // Start begins on the port; the device check follows.
  virtual void SessionStarted(const PortEntry& /*port*/) {}
  // The check's outcome. When found, the session runs until SessionEnded.
  virtual void DeviceAnswered(const DeviceAnswer& /*answer*/) {}
  // The IMEI from the tracker's answer to "at+gsn".
  virtual void ImeiRead(const std::string& /*imei*/) {}
  // A text of the tracker; an empty one clears what was shown (GPS off, Stop).
  virtual void IdentitySeen(IdentityText /*which*/, const std::string& /*text*/) {}
  // The kind of receiver the output has shown (RECEIVER_SIRF, RECEIVER_MTK),
  // or RECEIVER_UNKNOWN again after GPS off.
  virtual void ReceiverSeen(std::int32_t /*receiverType*/) {}
  // After each checksum-valid sentence: the GPS status as parsed so far.
  virtual void GpsStatusChanged(const gps::GPS_STATUS& /*status*/) {}
  // The tracker's key and vibration reports counted so far (0 and 0 as the reader starts).
  virtual void CountsChanged(std::int32_t /*keys*/, std::int32_t /*vibrations*/) {}
  virtual void LabelCompared(const LabelComparison& /*comparison*/) {}
  virtual void ColdStartStepped(ColdStartStep /*step*/) {}
  // The session has ended and every worker of it has been joined.
  virtual void SessionEnded(EndReason /*reason*/) {}
};

}  // namespace session
