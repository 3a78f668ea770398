#include "platform/usb_serial_devices.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace platform {
namespace {

// A key opened for reading, closed when it goes.
class Key {
 public:
  Key(HKEY parent, const std::string& path) {
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // The names of the subkeys, in the registry's order.
  std::vector<std::string> Subkeys() const {
    std::vector<std::string> names;
    char name[256];  // a key's name has at most 255 characters
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      const LONG result = RegEnumKeyExA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) break;
      if (result == ERROR_SUCCESS) names.emplace_back(name, length);
    }
    return names;
  }

  // The data of every text value; values of another type or over 127 bytes
  // (no port name is) are left out.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    char name[16384];  // a value's name has at most 16383 characters
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = sizeof name, type = 0;
      char data[128];
      DWORD dataLength = sizeof data;
      const LONG result = RegEnumValueA(key_, i, name, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &dataLength);
      if (result == ERROR_NO_MORE_ITEMS) break;
      if (result == ERROR_SUCCESS && type == REG_SZ) texts.push_back(Terminated(data, dataLength));
    }
    return texts;
  }

  std::optional<std::string> Text(const char* valueName) const {
    char data[128];
    DWORD type = 0, length = sizeof data;
    if (RegQueryValueExA(key_, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &length) != ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    return Terminated(data, length);
  }

 private:
  // Registry texts may or may not end in a NUL; the text up to the first.
  static std::string Terminated(const char* data, DWORD length) {
    const std::string text(data, length);
    return text.substr(0, text.find('\0'));
  }

  HKEY key_ = nullptr;
};

// "HKLM\path" or "HKCU\path" as the hive and the path below it.
std::optional<std::pair<HKEY, std::string>> Place(const std::string& place) {
  if (place.rfind("HKLM\\", 0) == 0) return std::make_pair(HKEY_LOCAL_MACHINE, place.substr(5));
  if (place.rfind("HKCU\\", 0) == 0) return std::make_pair(HKEY_CURRENT_USER, place.substr(5));
  return std::nullopt;
}

std::optional<std::string> HexId(const std::string& key, const std::string& tag) {
  std::string upper = key;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const std::size_t at = upper.find(tag);
  if (at == std::string::npos || at + tag.size() + 4 > key.size()) return std::nullopt;
  std::string id = key.substr(at + tag.size(), 4);
  if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); })) return std::nullopt;
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
  return id;
}

}  // namespace

UsbSerialLister::UsbSerialLister()
    : UsbSerialLister("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\USB", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM") {}

UsbSerialLister::UsbSerialLister(std::string devices, std::string portNames)
    : devices_(std::move(devices)), portNames_(std::move(portNames)) {}

// The device keys are named "VID_067B&PID_2303" (the case varies; a function
// of a composite device adds "&MI_00"), each with a subkey per device
// instance: the device's serial number, or a name the system made up (with
// '&' in it) for a device that reports none.
std::vector<UsbSerialDevice> UsbSerialLister::List() const {
  const auto devicesPlace = Place(devices_);
  const auto portsPlace = Place(portNames_);
  if (!devicesPlace || !portsPlace) return {};
  const Key ports(portsPlace->first, portsPlace->second);
  if (!ports) return {};
  const std::vector<std::string> presentList = ports.Texts();
  const std::set<std::string> present(presentList.begin(), presentList.end());
  const Key devices(devicesPlace->first, devicesPlace->second);
  if (!devices) return {};
  std::vector<UsbSerialDevice> found;
  for (const std::string& device : devices.Subkeys()) {
    const std::optional<std::string> vendor = HexId(device, "VID_");
    const std::optional<std::string> product = HexId(device, "PID_");
    if (!vendor || !product) continue;
    const Key deviceKey(devices.get(), device);
    if (!deviceKey) continue;
    for (const std::string& instance : deviceKey.Subkeys()) {
      const Key parameters(deviceKey.get(), instance + "\\Device Parameters");
      const std::optional<std::string> port = parameters ? parameters.Text("PortName") : std::nullopt;
      if (!port || port->empty() || !present.count(*port)) continue;
      const std::string serial = instance.find('&') == std::string::npos ? instance : "";
      found.push_back({*vendor, *product, serial, *port, "USB\\" + device + "\\" + instance});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const UsbSerialDevice& a, const UsbSerialDevice& b) { return PortNameBefore(a.tty, b.tty); });
  return found;
}

}  // namespace platform
