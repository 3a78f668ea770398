#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Read-only access to a tree of keys and values addressed by paths with "\"
// between the names, as the machine-wide device registry is read. Names are
// compared without regard to ASCII case and empty path parts (a trailing "\")
// are ignored.

enum class RegistryStatus {
  Ok,
  NoMoreItems,  // the index is past the last item
  DoesNotFit,   // the name or the data is larger than the buffer offered
  Failed,       // this item can't be read; others may be
};

// An open key; closed when destroyed. It may outlive the registry that opened it.
class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;

  // Name of the subkey at INDEX. A name fits when it and its terminating NUL
  // take at most nameBufferSize bytes.
  virtual RegistryStatus EnumKey(std::uint32_t index, std::size_t nameBufferSize, std::string* name) const = 0;

  // Name and data of the value at INDEX. The data is the stored bytes (a text
  // with its terminating NUL) and fits when it takes at most dataBufferSize bytes.
  virtual RegistryStatus EnumValue(std::uint32_t index, std::size_t nameBufferSize, std::size_t dataBufferSize,
                                   std::string* name, std::string* data) const = 0;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;

  // Opens the key at PATH for reading; null when it does not exist or may not be read.
  virtual std::unique_ptr<IRegistryKey> OpenKey(const std::string& path) const = 0;
};

// A key whose subkeys and values were read when it was opened. An entry marked
// unreadable reports Failed at its index.
class RegistryKeySnapshot final : public IRegistryKey {
 public:
  struct Subkey {
    std::string name;
    bool unreadable = false;
  };
  struct Value {
    std::string name;
    std::string data;
    bool unreadable = false;
  };

  RegistryKeySnapshot(std::vector<Subkey> subkeys, std::vector<Value> values)
      : subkeys_(std::move(subkeys)), values_(std::move(values)) {}

  RegistryStatus EnumKey(std::uint32_t index, std::size_t nameBufferSize, std::string* name) const override;
  RegistryStatus EnumValue(std::uint32_t index, std::size_t nameBufferSize, std::size_t dataBufferSize,
                           std::string* name, std::string* data) const override;

 private:
  std::vector<Subkey> subkeys_;
  std::vector<Value> values_;
};

// The names of a path, empty parts left out.
std::vector<std::string> SplitRegistryPath(const std::string& path);

bool SameRegistryName(const std::string& a, const std::string& b);

// A text as a text value stores it: with its terminating NUL.
std::string RegistryText(std::string text);

}  // namespace platform
