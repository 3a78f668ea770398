#include "platform/registry_sysfs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kInstancesKey = {"SYSTEM", "CurrentControlSet", "Enum", "USB", "VID_067B&PID_2303"};
constexpr char kVendorId[] = "067b";
constexpr char kProductId[] = "2303";
constexpr char kTtyPrefix[] = "ttyUSB";

struct Cable {
  std::string device;  // the USB device folder's name
  std::string tty;
};

// The names in FOLDER; empty when it can't be listed.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  return names;
}

// The first word of a small attribute file such as idVendor; empty when unreadable.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

// N of a name "ttyUSB<N>", or nothing.
std::optional<unsigned long> TtyNumber(const std::string& name) {
  const std::size_t prefix = sizeof kTtyPrefix - 1;
  if (name.size() <= prefix || name.size() > prefix + 6 || name.compare(0, prefix, kTtyPrefix) != 0)
    return std::nullopt;
  unsigned long n = 0;
  for (std::size_t i = prefix; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return n;
}

// The lowest-numbered ttyUSB<N> in the device's interface folders
// ("<device>:<configuration>.<interface>"); empty when it has none yet.
std::string CableTty(const fs::path& deviceFolder, const std::string& device) {
  std::string tty;
  unsigned long lowest = 0;
  for (const std::string& entry : FolderNames(deviceFolder)) {
    if (entry.rfind(device + ":", 0) != 0) continue;
    for (const std::string& name : FolderNames(deviceFolder / entry)) {
      std::optional<unsigned long> n = TtyNumber(name);
      if (n && (tty.empty() || *n < lowest)) {
        tty = name;
        lowest = *n;
      }
    }
  }
  return tty;
}

// The attached cables with a tty, in the order of their device names; nothing
// when the devices folder can't be listed.
std::optional<std::vector<Cable>> AttachedCables(const fs::path& usbDevices) {
  std::error_code error;
  if (!fs::is_directory(usbDevices, error)) return std::nullopt;
  std::vector<Cable> cables;
  for (const std::string& device : FolderNames(usbDevices)) {
    const fs::path folder = usbDevices / device;
    if (ReadAttribute(folder / "idVendor") != kVendorId || ReadAttribute(folder / "idProduct") != kProductId) continue;
    std::string tty = CableTty(folder, device);
    if (!tty.empty()) cables.push_back({device, std::move(tty)});
  }
  std::sort(cables.begin(), cables.end(), [](const Cable& a, const Cable& b) { return a.device < b.device; });
  return cables;
}

bool StartsWithInstancesKey(const std::vector<std::string>& names) {
  return names.size() >= kInstancesKey.size() &&
         std::equal(kInstancesKey.begin(), kInstancesKey.end(), names.begin(), SameRegistryName);
}

}  // namespace

ProlificSysfsRegistry::ProlificSysfsRegistry(std::string usbDevicesFolder)
    : usbDevicesFolder_(std::move(usbDevicesFolder)) {}

std::unique_ptr<IRegistryKey> ProlificSysfsRegistry::OpenKey(const std::string& path) const {
  const std::vector<std::string> names = SplitRegistryPath(path);
  if (!StartsWithInstancesKey(names) || names.size() > kInstancesKey.size() + 1) return nullptr;
  std::optional<std::vector<Cable>> cables = AttachedCables(usbDevicesFolder_);
  if (!cables) return nullptr;

  if (names.size() == kInstancesKey.size()) {
    std::vector<RegistryKeySnapshot::Subkey> instances;
    for (const Cable& cable : *cables) instances.push_back({cable.device});
    return std::make_unique<RegistryKeySnapshot>(std::move(instances), std::vector<RegistryKeySnapshot::Value>{});
  }
  // An instance key is looked up among the cables found, so its name never
  // becomes part of a file path.
  auto cable = std::find_if(cables->begin(), cables->end(),
                            [&](const Cable& c) { return SameRegistryName(c.device, names.back()); });
  if (cable == cables->end()) return nullptr;
  std::vector<RegistryKeySnapshot::Value> values;
  values.push_back({"FriendlyName", RegistryText("Prolific USB-to-Serial Comm Port (" + cable->tty + ")")});
  return std::make_unique<RegistryKeySnapshot>(std::vector<RegistryKeySnapshot::Subkey>{}, std::move(values));
}

}  // namespace platform
