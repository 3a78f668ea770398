#include "platform/registry_memory.h"

#include <algorithm>

namespace platform {
namespace {

template <typename Items>
auto FindNamed(Items& items, const std::string& name) {
  return std::find_if(items.begin(), items.end(), [&](const auto& item) { return SameRegistryName(item.name, name); });
}

}  // namespace

MemoryRegistry::Node& MemoryRegistry::Create(const std::string& path) {
  Node* node = &root_;
  for (const std::string& name : SplitRegistryPath(path)) {
    auto child = FindNamed(node->children, name);
    if (child == node->children.end()) {
      node->children.emplace_back();
      node->children.back().name = name;
      child = node->children.end() - 1;
    }
    node = &*child;
  }
  return *node;
}

const MemoryRegistry::Node* MemoryRegistry::Find(const std::string& path) const {
  const Node* node = &root_;
  for (const std::string& name : SplitRegistryPath(path)) {
    auto child = FindNamed(node->children, name);
    if (child == node->children.end()) return nullptr;
    node = &*child;
  }
  return node;
}

MemoryRegistry::Value& MemoryRegistry::CreateValue(const std::string& keyPath, const std::string& name) {
  std::vector<Value>& values = Create(keyPath).values;
  auto value = FindNamed(values, name);
  if (value != values.end()) return *value;
  values.emplace_back();
  values.back().name = name;
  return values.back();
}

void MemoryRegistry::AddKey(const std::string& path) { Create(path); }

void MemoryRegistry::SetValue(const std::string& keyPath, const std::string& name, const std::string& data) {
  CreateValue(keyPath, name).data = data;
}

void MemoryRegistry::FailNameRead(const std::string& keyPath) { Create(keyPath).nameUnreadable = true; }

void MemoryRegistry::DenyOpen(const std::string& keyPath) { Create(keyPath).openDenied = true; }

void MemoryRegistry::FailValueRead(const std::string& keyPath, const std::string& valueName) {
  CreateValue(keyPath, valueName).unreadable = true;
}

std::unique_ptr<IRegistryKey> MemoryRegistry::OpenKey(const std::string& path) const {
  const Node* node = Find(path);
  if (node == nullptr || node->openDenied) return nullptr;
  std::vector<RegistryKeySnapshot::Subkey> subkeys;
  for (const Node& child : node->children) subkeys.push_back({child.name, child.nameUnreadable});
  return std::make_unique<RegistryKeySnapshot>(std::move(subkeys), node->values);
}

}  // namespace platform
