#pragma once
#include <string>
#include <vector>

namespace platform {

// A serial port that a USB device attached now provides.
struct UsbSerialDevice {
  std::string vendor;   // USB vendor ID, four lower-case hex digits ("067b")
  std::string product;  // USB product ID, likewise ("2303")
  std::string serial;   // the device's serial number; empty when it reports none
  std::string tty;      // the port's name ("ttyUSB0"), opened as /dev/NAME
  std::string byIdName; // its stable name, "/dev/serial/by-id/..."; empty when there is none
};

// Lists the serial ports of the USB devices attached now, from the kernel's
// device tree and the stable names the device manager keeps. Ports whose tty
// does not exist yet are left out. In the order of their tty names, numbers
// compared as numbers (ttyUSB2 before ttyUSB10).
class UsbSerialLister {
 public:
  // usbDevicesFolder: where the USB devices are listed (folders or links to
  // them); byIdFolder: the links of the stable names.
  explicit UsbSerialLister(std::string usbDevicesFolder = "/sys/bus/usb/devices",
                           std::string byIdFolder = "/dev/serial/by-id");

  std::vector<UsbSerialDevice> List() const;

 private:
  std::string usbDevicesFolder_;
  std::string byIdFolder_;
};

}  // namespace platform
