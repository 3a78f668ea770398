#pragma once
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

// A registry held in memory, filled by its owner. Keys and values are
// enumerated in the order they were added. An open key reads a copy of the key
// as it was when opened.
class MemoryRegistry final : public IRegistry {
 public:
  // Creates the key at PATH and every missing key above it.
  void AddKey(const std::string& path);
  // Sets the value NAME of the key at keyPath (created if missing) to the stored bytes DATA.
  void SetValue(const std::string& keyPath, const std::string& name, const std::string& data);

  // Faults, so that readers' failure paths can be tried:
  // the parent's enumeration reports Failed at this key's index;
  void FailNameRead(const std::string& keyPath);
  // opening the key fails;
  void DenyOpen(const std::string& keyPath);
  // the enumeration of the key's values reports Failed at this value's index.
  void FailValueRead(const std::string& keyPath, const std::string& valueName);

  std::unique_ptr<IRegistryKey> OpenKey(const std::string& path) const override;

 private:
  using Value = RegistryKeySnapshot::Value;
  struct Node {
    std::string name;
    bool nameUnreadable = false;
    bool openDenied = false;
    std::vector<Node> children;
    std::vector<Value> values;
  };

  Node& Create(const std::string& path);
  const Node* Find(const std::string& path) const;
  Value& CreateValue(const std::string& keyPath, const std::string& name);

  Node root_;
};

}  // namespace platform
