#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/usb_serial_devices.h"
#include "tests/fuzz/support/fuzz_input.h"

// A USB device tree laid out like the kernel's, made from the fuzzer's choices
// in a scratch folder of its own: the list of devices (links to device folders,
// folders, links to nothing, files, and the interfaces' own entries beside
// them), each device's idVendor, idProduct and serial files, interface folders
// with their terminals in the layouts the kernel uses and in unfinished ones,
// and a folder of stable-name links. It knows the ports a lister must report.
class FakeUsbTree {
 public:
  explicit FakeUsbTree(FuzzInput& input) : root_(NewScratchFolder()) {
    std::filesystem::create_directories(root_ / "devices");
    std::filesystem::create_directories(root_ / "real");
    std::filesystem::create_directories(root_ / "by-id");
    // A few devices: the lister reads every file of each, and the fuzzer,
    // which rewards longer loops, would otherwise drift to large trees.
    for (unsigned i = 0, devices = input.ChoiceBelow(5); i < devices; ++i) AddDevice(input);
    for (unsigned i = 0, links = input.ChoiceBelow(4); i < links; ++i) AddStableName(input);
  }
  ~FakeUsbTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FakeUsbTree(const FakeUsbTree&) = delete;
  FakeUsbTree& operator=(const FakeUsbTree&) = delete;

  platform::UsbSerialLister Lister() const {
    return platform::UsbSerialLister((root_ / "devices").string(), (root_ / "by-id").string());
  }

  // A port the lister must report, and whether its device is a PL2303 cable.
  struct Port {
    platform::UsbSerialDevice device;
    bool prolific;
  };
  // The ports, in no particular order, each with the first (by name) of the
  // stable-name links that lead to its terminal.
  std::vector<Port> Ports() const {
    std::vector<Port> ports = ports_;
    for (Port& port : ports) {
      auto link = stableNames_.find(port.device.tty);
      if (link != stableNames_.end()) port.device.byIdName = (root_ / "by-id" / *link->second.begin()).string();
    }
    return ports;
  }

 private:
  // The text of an id file, and the value a lister reads from it.
  struct IdFile {
    const char* text;  // nullptr: no file
    const char* value;
    bool prolific;  // the vendor, or one of the products, of a PL2303 cable
  };
  static constexpr IdFile kVendors[] = {
      {"067b\n", "067b", true},         // as the kernel writes it
      {"067b", "067b", true},           // without its line end
      {"067b \r\n", "067b", true},      // trailing white space
      {"067b\n0403\n", "067b", true},   // only the first line counts
      {" 067b\n", " 067b", false},      // leading white space stays
      {"067B\n", "067B", false},        // the kernel writes lower case
      {"0403\n", "0403", false},        // another maker
      {"\n", "", false},                // empty: not a device
      {nullptr, "", false},             // missing: not a device
  };
  static constexpr IdFile kProducts[] = {
      {"2303\n", "2303", true},   {"23a3\n", "23a3", true}, {"23f3", "23f3", true},   {"2303\t\n", "2303", true},
      {"2304\n", "2304", false},  {"23A3\n", "23A3", false}, {"6001\n", "6001", false}, {nullptr, "", false},
  };
  static constexpr IdFile kSerials[] = {{nullptr, "", false}, {"BWDUb10H\n", "BWDUb10H", false}, {" \n", "", false}};

  // Terminal names, and whether the kernel could give one (a lister reports only those).
  struct TtyName {
    const char* name;
    bool valid;
  };
  static constexpr TtyName kTtyNames[] = {
      {"ttyUSB0", true},  {"ttyUSB1", true},   {"ttyUSB2", true},   {"ttyUSB10", true},
      {"ttyACM0", true},  {"ttyUSB1x", true},  {"ttyUSB007", true}, {"ttyUSB4294967296", true},
      {"tty", false},     {"tty-0", false},    {"ttyUSB 3", false}, {"usb0", false},
  };
  enum class TtyLayout {
    Converter,     // interface/NAME/tty/NAME: a USB serial converter's port
    ModemClass,    // interface/tty/NAME
    NotMadeYet,    // interface/NAME without its terminal yet
    File,          // a file where the port's folder belongs
  };
  static constexpr const char* kLinkNames[] = {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
                                               "usb-Prolific_Technology_Inc._USB-Serial_Controller_B-if00-port0",
                                               "usb-FTDI_FT232R-if00-port0", "pci-0000:00:14.0-usb-0:1:1.0-port0"};

  static std::filesystem::path NewScratchFolder() {
    const char* shm = "/dev/shm";
    std::string pattern = std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/qzusb-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  // Each choice in a statement of its own, so every compiler takes them in the same order.
  static std::string DeviceName(FuzzInput& input) {
    const unsigned kind = input.ChoiceBelow(4);
    if (kind == 2) return "usb" + std::to_string(input.ChoiceBelow(4));
    std::string name = "1-" + std::to_string(input.ChoiceBelow(4));
    if (kind == 1) name += "." + std::to_string(input.ChoiceBelow(4));
    if (kind == 3) name += ":1.0";  // an interface's entry, listed beside the devices
    return name;
  }

  template <std::size_t N>
  static const IdFile& PickFile(FuzzInput& input, const IdFile (&files)[N], const std::filesystem::path& path) {
    const IdFile& file = files[input.ChoiceBelow(N)];
    if (file.text != nullptr) std::ofstream(path, std::ios::binary) << file.text;
    return file;
  }

  void AddDevice(FuzzInput& input) {
    namespace fs = std::filesystem;
    const std::string name = DeviceName(input);
    const unsigned form = input.ChoiceBelow(4);
    if (!used_.insert(name).second) return;
    const fs::path entry = root_ / "devices" / name;
    if (form == 2) {
      fs::create_directory_symlink(root_ / "gone" / name, entry);
      return;
    }
    if (form == 3) {
      std::ofstream(entry) << "";
      return;
    }
    // Linked from the list, as sysfs has it, or a folder in the list itself.
    const fs::path folder = form == 0 ? root_ / "real" / name : entry;
    fs::create_directory(folder);
    if (form == 0) fs::create_directory_symlink(folder, entry);

    const IdFile& vendor = PickFile(input, kVendors, folder / "idVendor");
    const IdFile& product = PickFile(input, kProducts, folder / "idProduct");
    const IdFile& serial = PickFile(input, kSerials, folder / "serial");
    const bool device = name.find(':') == std::string::npos && *vendor.value != '\0' && *product.value != '\0';

    for (unsigned i = 0, interfaces = input.ChoiceBelow(3); i < interfaces; ++i) {
      const unsigned kind = input.ChoiceBelow(4);
      // Its own interfaces are "<device>:<configuration>.<interface>".
      const std::string interface = kind == 3 ? "power" : kind == 2 ? "9-9:1.0" : name + ":1." + std::to_string(i);
      const bool own = kind < 2;
      if (!used_.insert(name + "/" + interface).second) continue;
      fs::create_directory(folder / interface);
      for (unsigned j = 0, ttys = input.ChoiceBelow(3); j < ttys; ++j) {
        const TtyName& tty = kTtyNames[input.ChoiceBelow(std::size(kTtyNames))];
        const auto layout = static_cast<TtyLayout>(input.ChoiceBelow(4));
        const bool reported = AddTty(folder / interface, tty.name, layout) && tty.valid && own && device &&
                              (layout == TtyLayout::Converter || layout == TtyLayout::ModemClass);
        if (!reported) continue;
        const bool prolific = vendor.prolific && product.prolific;
        ports_.push_back({{vendor.value, product.value, serial.value, tty.name, ""}, prolific});
      }
    }
  }

  // False when the place is taken already, or a file stands where a folder belongs.
  bool AddTty(const std::filesystem::path& interface, const std::string& tty, TtyLayout layout) {
    namespace fs = std::filesystem;
    const fs::path place = layout == TtyLayout::ModemClass ? interface / "tty" / tty : interface / tty;
    if (!used_.insert(place.string()).second) return false;
    std::error_code error;
    switch (layout) {
      case TtyLayout::Converter: fs::create_directories(place / "tty" / tty, error); break;
      case TtyLayout::ModemClass: fs::create_directories(place, error); break;
      case TtyLayout::NotMadeYet: fs::create_directories(place / "power", error); break;
      case TtyLayout::File: return static_cast<bool>(std::ofstream(place) << "");
    }
    return !error;
  }

  // A link as the device manager makes it, to ../../TTY; stale when no port has that terminal.
  void AddStableName(FuzzInput& input) {
    const std::string link = kLinkNames[input.ChoiceBelow(std::size(kLinkNames))];
    const std::string tty = kTtyNames[input.ChoiceBelow(std::size(kTtyNames))].name;
    if (!used_.insert("by-id/" + link).second) return;
    std::filesystem::create_symlink(std::filesystem::path("../..") / tty, root_ / "by-id" / link);
    stableNames_[tty].insert(link);
  }

  const std::filesystem::path root_;
  std::set<std::string> used_;
  std::vector<Port> ports_;
  std::map<std::string, std::set<std::string>> stableNames_;  // tty -> the links leading to it
};
