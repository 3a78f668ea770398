#pragma once
#include <filesystem>
#include <string>

#include "platform/usb_serial_devices.h"

namespace sim {

// A USB device tree laid out as the kernel and the device manager lay it out,
// in a folder of its own: device folders under devices/ with their interface
// folders, the list folder bus/ of links to devices and interfaces, and the
// links by-id/ and by-path/ to the ports. A line station pointed at it finds
// simulated trackers there as it finds cables.
class UsbTree {
 public:
  enum class Layout {
    Converter,      // interface/ttyUSB0/tty/ttyUSB0, as USB serial converters have it
    ModemClass,     // interface/tty/ttyACM0
    TtyNotMadeYet,  // interface/ttyUSB0 without its terminal yet
  };

  // A new folder in the temporary folder; Root() is empty when none could be made.
  UsbTree();
  // Removes the folder.
  ~UsbTree();
  UsbTree(const UsbTree&) = delete;
  UsbTree& operator=(const UsbTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // A device NAME ("1-1.2", its place on the bus) with one interface holding TTY (none when empty).
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& serial, const std::string& tty, Layout layout = Layout::Converter);
  void RemoveDevice(const std::string& name);
  // The link by-id/LINK or by-path/LINK to TTY as the device manager makes
  // it; its path.
  std::string AddStableName(const std::string& link, const std::string& tty);
  std::string AddPathName(const std::string& link, const std::string& tty);
  void RemoveLinks(const std::string& tty);
  // Makes dev/TTY a link to the device a simulated tracker offers, so that
  // the tree's links open it.
  void PointTty(const std::string& tty, const std::string& device);

  platform::UsbSerialLister Lister() const;

 private:
  std::string AddLink(const char* folder, const std::string& link, const std::string& tty);

  std::filesystem::path root_;
};

}  // namespace sim
