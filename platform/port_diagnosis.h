#pragma once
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

  // The one the program uses.
  static PortDiagnosis& System();

 private:
  std::string WhyHeld(const std::string& devicePath);
  std::string ModemManagerNote(const std::string& devicePath);
  // Whether the device is a PL2303 cable, as the device manager knows it.
  bool IsCable(const std::string& devicePath) const;

  const DiagnosisFolders folders_;
  std::atomic<bool> modemManagerNoted_{false};
};

}  // namespace platform
