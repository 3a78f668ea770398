#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz_input.h"

// A folder laid out like sysfs's list of USB devices, made from the fuzzer's
// bytes in a scratch folder of its own: device folders (or links to them, as
// /sys/bus/usb/devices holds, or links to nothing) with idVendor and idProduct
// files, interface folders named "<device>:<configuration>.<interface>", and
// tty entries below those. It knows which devices are attached PL2303 cables
// and which tty names each may report.
class FakeUsbTree {
 public:
  struct Cable {
    std::string device;
    std::set<std::string> ttys;  // the tty names with the lowest number; a lister reports one of them
  };

  explicit FakeUsbTree(FuzzInput& input) : root_(NewScratchFolder()), devices_(root_ / "devices") {
    std::filesystem::create_directories(devices_);
    std::filesystem::create_directories(root_ / "real");
    // At most three devices: every device costs file reads for each cable's
    // lookup, and the fuzzer, which rewards longer loops, would soon spend its
    // time on large trees. The limit of 30 cables is left to the unit tests.
    const unsigned devices = input.ChoiceBelow(4);
    for (unsigned i = 0; i < devices; ++i) AddDevice(input);
  }
  ~FakeUsbTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FakeUsbTree(const FakeUsbTree&) = delete;
  FakeUsbTree& operator=(const FakeUsbTree&) = delete;

  // The folder to list, as /sys/bus/usb/devices.
  std::string DevicesFolder() const { return devices_.string(); }
  // The attached cables, in no particular order.
  const std::vector<Cable>& Cables() const { return cables_; }

 private:
  static std::filesystem::path NewScratchFolder() {
    const char* shm = "/dev/shm";
    std::string pattern = std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/qzusb-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  // Names drawn from the characters of sysfs's USB names.
  static std::string Name(FuzzInput& input) {
    static const char kAlphabet[] = "0123456789-.:usb";
    const unsigned length = 1 + input.ChoiceBelow(12);
    std::string name;
    for (unsigned i = 0; i < length; ++i) name += kAlphabet[input.ChoiceBelow(sizeof kAlphabet - 1)];
    return name;
  }

  // Each choice in a statement of its own, so every compiler takes them in the same order.
  static std::string DeviceName(FuzzInput& input) {
    const unsigned kind = input.ChoiceBelow(4);
    if (kind == 3) return Name(input);
    if (kind == 2) return "usb" + std::to_string(input.ChoiceBelow(10));
    std::string name = std::to_string(input.ChoiceBelow(10));
    name += "-" + std::to_string(input.ChoiceBelow(16));
    if (kind == 1) name += "." + std::to_string(input.ChoiceBelow(16));
    return name;
  }

  // The text of an id file; nothing for no file at all.
  static std::optional<std::string> IdText(FuzzInput& input, const std::string& id) {
    switch (input.ChoiceBelow(8)) {
      case 0:
        return std::nullopt;
      case 1:
        return id;
      case 2:
        return " " + id + "\n";
      case 3:
        return "0557\n";
      case 4:
        return std::string(input.Take(input.ChoiceBelow(12)));
      default:
        return id + "\n";
    }
  }

  static std::string TtyName(FuzzInput& input) {
    switch (input.ChoiceBelow(8)) {
      case 0:
        return "ttyUSB";
      case 1:
        return "ttyS0";
      case 2: {
        std::string name = "ttyUSB" + std::to_string(input.Choice16());
        return name + std::to_string(input.Choice16());  // often more than 6 digits
      }
      case 3:
        return "ttyUSB0" + std::to_string(input.ChoiceBelow(10));
      case 4:
        return "ttyUSB1x";
      default:
        return "ttyUSB" + std::to_string(input.ChoiceBelow(20));
    }
  }

  // N of "ttyUSB<N>" with 1 to 6 digits.
  static std::optional<unsigned long> TtyNumber(const std::string& name) {
    const std::string prefix = "ttyUSB";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.rfind(prefix, 0) != 0)
      return std::nullopt;
    if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) return std::nullopt;
    return std::stoul(name.substr(prefix.size()));
  }

  static std::string FirstWord(const std::optional<std::string>& text) {
    std::istringstream in(text.value_or(""));
    std::string word;
    in >> word;
    return word;
  }

  static void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  void AddDevice(FuzzInput& input) {
    const std::string name = DeviceName(input);
    if (name == "." || name == ".." || !used_.insert(name).second) return;
    const unsigned form = input.ChoiceBelow(8);
    if (form == 0) {  // a link to nothing
      std::filesystem::create_directory_symlink(root_ / "gone" / name, devices_ / name);
      return;
    }
    if (form == 1) {  // a file where a folder belongs
      WriteFile(devices_ / name, "");
      return;
    }
    // Folders of their own, or (as in sysfs) linked from the list.
    const std::filesystem::path folder = (form <= 4 ? root_ / "real" : devices_) / name;
    std::filesystem::create_directory(folder);
    if (form <= 4) std::filesystem::create_directory_symlink(folder, devices_ / name);

    const std::optional<std::string> vendor = IdText(input, "067b");
    const std::optional<std::string> product = IdText(input, "2303");
    if (vendor) WriteFile(folder / "idVendor", *vendor);
    if (product) WriteFile(folder / "idProduct", *product);

    std::optional<unsigned long> lowest;
    std::set<std::string> lowestNames;
    for (unsigned i = 0, interfaces = input.ChoiceBelow(3); i < interfaces; ++i) {
      const std::string interface = input.ChoiceBelow(4) != 0 ? name + ":1." + std::to_string(i) : Name(input);
      const bool ownInterface = interface.rfind(name + ":", 0) == 0;
      if (!used_.insert(name + "/" + interface).second) continue;
      std::filesystem::create_directory(folder / interface);
      for (unsigned j = 0, ttys = input.ChoiceBelow(4); j < ttys; ++j) {
        const std::string tty = TtyName(input);
        std::error_code exists;
        if (input.ChoiceBelow(2) == 0) {
          std::filesystem::create_directory(folder / interface / tty, exists);
        } else {
          WriteFile(folder / interface / tty, "");
        }
        const std::optional<unsigned long> n = TtyNumber(tty);
        if (!ownInterface || !n) continue;
        if (!lowest || *n < *lowest) {
          lowest = n;
          lowestNames.clear();
        }
        if (*n == *lowest) lowestNames.insert(tty);
      }
    }
    if (FirstWord(vendor) == "067b" && FirstWord(product) == "2303" && lowest) cables_.push_back({name, lowestNames});
  }

  const std::filesystem::path root_;
  const std::filesystem::path devices_;
  std::set<std::string> used_;
  std::vector<Cable> cables_;
};
