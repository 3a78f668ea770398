#include "sim/usb_tree.h"

#include <stdlib.h>

#include <fstream>

namespace sim {

namespace fs = std::filesystem;

UsbTree::UsbTree() {
  std::string pattern = (fs::temp_directory_path() / "qz-usb-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  root_ = pattern;
  for (const char* folder : {"bus", "devices", "by-id", "by-path", "dev"}) fs::create_directories(root_ / folder);
}

UsbTree::~UsbTree() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

void UsbTree::AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                        const std::string& serial, const std::string& tty, Layout layout) {
  const fs::path device = root_ / "devices" / name;
  const std::string interface = name + ":1.0";
  fs::create_directories(device / interface / "power");
  if (!tty.empty()) {
    switch (layout) {
      case Layout::Converter: fs::create_directories(device / interface / tty / "tty" / tty); break;
      case Layout::ModemClass: fs::create_directories(device / interface / "tty" / tty); break;
      case Layout::TtyNotMadeYet: fs::create_directories(device / interface / tty / "power"); break;
    }
  }
  std::ofstream(device / "idVendor") << vendor << "\n";
  std::ofstream(device / "idProduct") << product << "\n";
  if (!serial.empty()) std::ofstream(device / "serial") << serial << "\n";
  fs::create_directory_symlink(fs::path("..") / "devices" / name, root_ / "bus" / name);
  fs::create_directory_symlink(fs::path("..") / "devices" / name / interface, root_ / "bus" / interface);
}

void UsbTree::RemoveDevice(const std::string& name) {
  std::error_code ignored;
  fs::remove(root_ / "bus" / name, ignored);
  fs::remove(root_ / "bus" / (name + ":1.0"), ignored);
  fs::remove_all(root_ / "devices" / name, ignored);
}

std::string UsbTree::AddLink(const char* folder, const std::string& link, const std::string& tty) {
  fs::create_symlink(fs::path("..") / "dev" / tty, root_ / folder / link);
  return (root_ / folder / link).string();
}

std::string UsbTree::AddStableName(const std::string& link, const std::string& tty) {
  return AddLink("by-id", link, tty);
}

std::string UsbTree::AddPathName(const std::string& link, const std::string& tty) {
  return AddLink("by-path", link, tty);
}

void UsbTree::RemoveLinks(const std::string& tty) {
  for (const char* folder : {"by-id", "by-path"}) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / folder, error)) {
      std::error_code unread;
      if (fs::read_symlink(entry.path(), unread).filename() == tty) fs::remove(entry.path(), unread);
    }
  }
}

void UsbTree::PointTty(const std::string& tty, const std::string& device) {
  std::error_code ignored;
  fs::remove(root_ / "dev" / tty, ignored);
  fs::create_symlink(device, root_ / "dev" / tty);
}

platform::UsbSerialLister UsbTree::Lister() const {
  return platform::UsbSerialLister((root_ / "bus").string(), (root_ / "by-id").string());
}

}  // namespace sim
