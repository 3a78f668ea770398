#pragma once
#include <sys/types.h>

#include <atomic>
#include <string>

namespace platform {

// Where the diagnosis looks: the system's own folders unless a test gives a
// tree of its own.
struct DiagnosisFolders {
  std::string processes = "/proc";         // one folder per running process
  std::string deviceDatabase = "/run/udev/data";  // the device manager's properties per device
  std::string rulesRoot = "/";                    // where udev's rule folders are
};

// Tells the user why a serial device did not open, in one line that names the
// device and, where one is known, the fix:
//   "/dev/ttyUSB0: permission denied; add the user to group dialout and log in again"
//   "/dev/ttyUSB0: in use by minicom (pid 4711)"
//   "/dev/ttyUSB0: no such device (unplugged?)"
// A device held while ModemManager runs and may probe it (the device manager
// knows the device but has not marked it ID_MM_DEVICE_IGNORE) gets, once per
// diagnosis, the rule that keeps ModemManager away added to its line. For a
// PL2303 cable that rule, and the one that lets the user at the seat open it,
// is the package's cable rule: a line about either names it, and says to plug
// the cable in again where the rule is there but was not yet applied to it.
// Safe to use from any thread.
class PortDiagnosis {
 public:
  explicit PortDiagnosis(DiagnosisFolders folders = {});

  // systemError: the error the system reported for the open or for taking
  // the device exclusively.
  std::string WhyNotOpened(const std::string& devicePath, int systemError);

  // For a device this program has just opened: the other programs that have
  // it open too, which an exclusive open does not keep out when they took no
  // lock (gpsd takes none), in one line; empty when none has.
  //   "/dev/ttyUSB0: also open in minicom (pid 4711); stop it first"
  //   "/dev/ttyUSB0: also open in gpsd (pid 812); stop it first: sudo systemctl stop gpsd.socket gpsd"
  // A gpsd whose open files this user may not see is named ("may also be open
  // in gpsd (pid 812), to which the device manager handed it") when the
  // device manager asked for gpsd's hot-plug of the device. A process that
  // holds a pseudo-terminal's other side as well, as a simulated tracker does,
  // is the device itself.
  std::string AlsoOpenIn(const std::string& devicePath);

  // The one the program uses.
  static PortDiagnosis& System();

 private:
  std::string WhyHeld(const std::string& devicePath);
  // Whether the device manager asked for gpsd's hot-plug of the device.
  bool HandedToGpsd(dev_t device) const;
  std::string ModemManagerNote(const std::string& devicePath);
  // Whether the device is a PL2303 cable, as the device manager knows it.
  bool IsCable(const std::string& devicePath) const;

  const DiagnosisFolders folders_;
  std::atomic<bool> modemManagerNoted_{false};
};

// PortDiagnosis::System().AlsoOpenIn(devicePath) where other programs can
// open a port beside this one; empty elsewhere (Windows opens ports unshared).
std::string AlsoOpenIn(const std::string& devicePath);

}  // namespace platform
