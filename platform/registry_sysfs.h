#pragma once
#include <string>

#include "platform/registry.h"

namespace platform {

// The USB-to-serial cables built on the Prolific PL2303 bridge (USB 067b:2303)
// that are attached now, presented the way the device registry lists their
// instances: the key "SYSTEM\CurrentControlSet\Enum\USB\VID_067B&PID_2303"
// holds one subkey per cable, named like its USB device folder ("1-1.2"),
// whose value "FriendlyName" reads "Prolific USB-to-Serial Comm Port (ttyUSB0)"
// with the cable's tty name. Cables whose tty does not exist yet are left out.
// Subkeys are listed in the order of their names.
class ProlificSysfsRegistry final : public IRegistry {
 public:
  // usbDevicesFolder: where the USB devices are listed (a folder or links to them).
  explicit ProlificSysfsRegistry(std::string usbDevicesFolder = "/sys/bus/usb/devices");

  std::unique_ptr<IRegistryKey> OpenKey(const std::string& path) const override;

 private:
  std::string usbDevicesFolder_;
};

}  // namespace platform
