#include "platform/usb_serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The names in FOLDER, sorted; empty when it can't be listed.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The first line of a small attribute file such as idVendor, without trailing
// white space; empty when unreadable.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// A name the kernel gives a terminal: "tty" and letters, digits or '_', so it
// can stand after "/dev/" as it is.
bool IsTtyName(const std::string& name) {
  return name.size() > 3 && name.compare(0, 3, "tty") == 0 &&
         std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The ttys of one interface folder: a USB serial converter's port is a folder
// "ttyUSB0" holding its terminal as tty/ttyUSB0; a modem-class device's
// terminal sits in tty/ directly.
std::vector<std::string> InterfaceTtys(const fs::path& interface) {
  std::vector<std::string> ttys;
  for (const std::string& name : FolderNames(interface)) {
    if (name == "tty") {
      for (const std::string& tty : FolderNames(interface / name))
        if (IsTtyName(tty)) ttys.push_back(tty);
    } else if (IsTtyName(name) && IsFolder(interface / name / "tty" / name)) {
      ttys.push_back(name);
    }
  }
  return ttys;
}

// tty name -> the first stable name leading to it.
std::map<std::string, std::string> StableNames(const fs::path& byIdFolder) {
  std::map<std::string, std::string> names;
  for (const std::string& link : FolderNames(byIdFolder)) {
    std::error_code error;
    const fs::path target = fs::read_symlink(byIdFolder / link, error);
    if (!error) names.emplace(target.filename().string(), (byIdFolder / link).string());
  }
  return names;
}

}  // namespace

UsbSerialLister::UsbSerialLister() : UsbSerialLister("/sys/bus/usb/devices", "/dev/serial/by-id") {}

UsbSerialLister::UsbSerialLister(std::string devices, std::string portNames)
    : devices_(std::move(devices)), portNames_(std::move(portNames)) {}

std::vector<UsbSerialDevice> UsbSerialLister::List() const {
  const fs::path devices = devices_;
  const std::map<std::string, std::string> stableNames = StableNames(portNames_);
  const std::map<std::string, std::string> pathNames = StableNames(fs::path(portNames_).parent_path() / "by-path");
  std::vector<UsbSerialDevice> found;
  for (const std::string& device : FolderNames(devices)) {
    if (device.find(':') != std::string::npos) continue;  // an interface, listed beside its device
    const fs::path folder = devices / device;
    const std::string vendor = ReadAttribute(folder / "idVendor");
    const std::string product = ReadAttribute(folder / "idProduct");
    if (vendor.empty() || product.empty()) continue;
    const std::string serial = ReadAttribute(folder / "serial");
    for (const std::string& interface : FolderNames(folder)) {
      if (interface.rfind(device + ":", 0) != 0) continue;  // "<device>:<configuration>.<interface>"
      for (const std::string& tty : InterfaceTtys(folder / interface)) {
        const auto named = [&](const std::map<std::string, std::string>& names) {
          const auto at = names.find(tty);
          return at != names.end() ? at->second : std::string();
        };
        found.push_back({vendor, product, serial, tty, named(stableNames), device, named(pathNames)});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const UsbSerialDevice& a, const UsbSerialDevice& b) { return PortNameBefore(a.tty, b.tty); });
  return found;
}

}  // namespace platform
