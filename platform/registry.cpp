#include "platform/registry.h"

#include <algorithm>
#include <cctype>

namespace platform {

RegistryStatus RegistryKeySnapshot::EnumKey(std::uint32_t index, std::size_t nameBufferSize,
                                            std::string* name) const {
  if (index >= subkeys_.size()) return RegistryStatus::NoMoreItems;
  const Subkey& subkey = subkeys_[index];
  if (subkey.unreadable) return RegistryStatus::Failed;
  if (subkey.name.size() + 1 > nameBufferSize) return RegistryStatus::DoesNotFit;
  *name = subkey.name;
  return RegistryStatus::Ok;
}

RegistryStatus RegistryKeySnapshot::EnumValue(std::uint32_t index, std::size_t nameBufferSize,
                                              std::size_t dataBufferSize, std::string* name,
                                              std::string* data) const {
  if (index >= values_.size()) return RegistryStatus::NoMoreItems;
  const Value& value = values_[index];
  if (value.unreadable) return RegistryStatus::Failed;
  if (value.name.size() + 1 > nameBufferSize || value.data.size() > dataBufferSize) return RegistryStatus::DoesNotFit;
  *name = value.name;
  *data = value.data;
  return RegistryStatus::Ok;
}

std::vector<std::string> SplitRegistryPath(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool SameRegistryName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string RegistryText(std::string text) {
  text.push_back('\0');
  return text;
}

}  // namespace platform
