#include "app/find_prolific_ports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using platform::RegistryStatus;

constexpr char kInstancesKey[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_067b&Pid_2303\\";
constexpr char kPortText[] = "Prolific USB-to-Serial Comm Port (";
constexpr std::uint32_t kMaxInstances = 30;
constexpr std::uint32_t kMaxValues = 40;
constexpr std::size_t kNameBufferSize = 512;
constexpr std::size_t kDataBufferSize = 128;

// The port named by a value that contains the port text: the word after the
// parenthesis, cut at its last ")". Nothing when the data does not start with
// the text or no word follows it.
std::optional<std::string> PortFromValueText(const char* text) {
  char word[kDataBufferSize];
  static_assert(kDataBufferSize == 128, "the scan width 127 leaves room for the NUL");
  if (std::sscanf(text, "Prolific USB-to-Serial Comm Port (%127s", word) != 1) return std::nullopt;
  std::string port = word;
  if (std::size_t close = port.rfind(')'); close != std::string::npos) port.erase(close);
  return port;
}

// The port of one cable instance: from the first of its values whose data
// contains the port text; later values are not looked at.
std::optional<std::string> PortOfInstance(const platform::IRegistryKey& instance) {
  for (std::uint32_t index = 0; index < kMaxValues; ++index) {
    std::string name, data;
    RegistryStatus status = instance.EnumValue(index, kNameBufferSize, kDataBufferSize, &name, &data);
    if (status == RegistryStatus::NoMoreItems) break;
    if (status != RegistryStatus::Ok) continue;
    // Read as a text up to its NUL, and never past the data read: a value
    // stored without a NUL ends with its last byte.
    char text[kDataBufferSize + 1] = {};
    std::memcpy(text, data.data(), std::min(data.size(), kDataBufferSize));
    if (std::strstr(text, kPortText) == nullptr) continue;
    return PortFromValueText(text);
  }
  return std::nullopt;
}

}  // namespace

void FindProlificPorts(const platform::IRegistry& registry, IPortList& ports) {
  std::unique_ptr<platform::IRegistryKey> cables = registry.OpenKey(kInstancesKey);
  if (!cables) return;
  for (std::uint32_t index = 0; index < kMaxInstances; ++index) {
    std::string instanceName;
    RegistryStatus status = cables->EnumKey(index, kNameBufferSize, &instanceName);
    if (status == RegistryStatus::NoMoreItems) break;
    if (status != RegistryStatus::Ok) continue;
    std::unique_ptr<platform::IRegistryKey> instance = registry.OpenKey(kInstancesKey + instanceName);
    if (!instance) continue;
    if (std::optional<std::string> port = PortOfInstance(*instance)) {
      ports.InsertItem(0, *port + ":");
      ports.SelectItem(0);
    }
  }
}
