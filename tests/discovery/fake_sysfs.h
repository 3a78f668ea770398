#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/usb_serial_devices.h"

// A USB device tree laid out like the kernel's: device folders under devices/,
// each with its interface folders, the list folder bus/ of links to devices
// and interfaces, and by-id/ with the stable names' links.
class FakeSysfs {
 public:
  enum class Layout {
    Converter,      // interface/ttyUSB0/tty/ttyUSB0, as USB serial converters have it
    ModemClass,     // interface/tty/ttyACM0
    TtyNotMadeYet,  // interface/ttyUSB0 without its terminal yet
  };

  FakeSysfs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-sysfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    std::filesystem::create_directories(root_ / "bus");
    std::filesystem::create_directories(root_ / "by-id");
    std::filesystem::create_directories(root_ / "by-path");
  }
  ~FakeSysfs() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  // A device NAME ("1-1.2") with one interface holding TTY (none when empty).
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& serial, const std::string& tty, Layout layout = Layout::Converter) {
    namespace fs = std::filesystem;
    const fs::path device = root_ / "devices" / name;
    const std::string interface = name + ":1.0";
    fs::create_directories(device / interface / "power");
    if (!tty.empty()) {
      switch (layout) {
        case Layout::Converter: fs::create_directories(device / interface / tty / "tty" / tty); break;
        case Layout::ModemClass: fs::create_directories(device / interface / "tty" / tty); break;
        case Layout::TtyNotMadeYet: fs::create_directories(device / interface / tty / "power"); break;
      }
    }
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    if (!serial.empty()) std::ofstream(device / "serial") << serial << "\n";
    fs::create_directory_symlink(fs::path("..") / "devices" / name, root_ / "bus" / name);
    fs::create_directory_symlink(fs::path("..") / "devices" / name / interface, root_ / "bus" / interface);
  }
  void RemoveDevice(const std::string& name) {
    std::filesystem::remove(root_ / "bus" / name);
    std::filesystem::remove(root_ / "bus" / (name + ":1.0"));
    std::filesystem::remove_all(root_ / "devices" / name);
  }
  // The link by-id/LINK, leading to the tty as the device manager makes it.
  std::string AddStableName(const std::string& link, const std::string& tty) {
    std::filesystem::create_symlink(std::filesystem::path("../..") / tty, root_ / "by-id" / link);
    return (root_ / "by-id" / link).string();
  }

  // The link by-path/LINK, the device manager's name of the tty's place.
  std::string AddPathName(const std::string& link, const std::string& tty) {
    std::filesystem::create_symlink(std::filesystem::path("../..") / tty, root_ / "by-path" / link);
    return (root_ / "by-path" / link).string();
  }

  platform::UsbSerialLister Lister() const {
    return platform::UsbSerialLister((root_ / "bus").string(), (root_ / "by-id").string());
  }

 private:
  std::filesystem::path root_;
};
