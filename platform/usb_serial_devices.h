#pragma once
#include <string>
#include <vector>

namespace platform {

// A serial port that a USB device attached now provides.
struct UsbSerialDevice {
  std::string vendor;   // USB vendor ID, four lower-case hex digits ("067b")
  std::string product;  // USB product ID, likewise ("2303")
  std::string serial;   // the device's serial number; empty when it reports none
  std::string tty;      // the port's name: "ttyUSB0" (opened as /dev/NAME) on Linux, "COM5" on Windows
  // Its stable name: "/dev/serial/by-id/..." on Linux, the device instance
  // ("USB\VID_067B&PID_2303\...") on Windows; empty when there is none.
  std::string byIdName;
  // Where it is plugged in, which stays the same for the socket whatever is
  // plugged into it: the USB device's name in the kernel's tree ("1-1.2": bus
  // 1, hub port 1, its port 2) on Linux, with the link /dev/serial/by-path/...
  // that the device manager makes for it; empty where unknown (Windows).
  std::string location = {};
  std::string byPathName = {};
};

// Lists the serial ports of the USB devices attached now, in the order of
// their port names, numbers compared as numbers (ttyUSB2 before ttyUSB10,
// COM3 before COM12). Linux: from the kernel's device tree and the stable
// names the device manager keeps; ports whose tty does not exist yet are left
// out. Windows: from the registry's USB device instances and the port name
// under each one's "Device Parameters"; an instance stays in the registry
// after its cable is pulled, so only ports the system lists as present now
// (HARDWARE\DEVICEMAP\SERIALCOMM) are taken.
class UsbSerialLister {
 public:
  // The system's own places.
  UsbSerialLister();
  // Places of a test's own. Linux: the folder where the USB devices are
  // listed (folders or links to them) and the folder of the stable names'
  // links (its sibling "by-path" holds the links by location). Windows: the
  // key of the USB device instances and the key of the ports present now,
  // each beginning with HKLM\ or HKCU\.
  UsbSerialLister(std::string devices, std::string portNames);

  std::vector<UsbSerialDevice> List() const;

 private:
  std::string devices_;
  std::string portNames_;
};

// Orders port names with the numbers in them compared as numbers.
bool PortNameBefore(const std::string& a, const std::string& b);

}  // namespace platform
