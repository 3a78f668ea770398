#include "app/find_prolific_ports.h"

#include <algorithm>
#include <iterator>

namespace app {

namespace {

constexpr const char* kProlificProducts[] = {"2303", "23a3", "23b3", "23c3", "23d3", "23e3", "23f3"};

// The stable name; without one (no device manager) the USB identity.
std::string ToolTip(const platform::UsbSerialDevice& cable) {
  if (!cable.byIdName.empty()) return cable.byIdName;
  std::string tip = "USB " + cable.vendor + ":" + cable.product;
  if (!cable.serial.empty()) tip += ", serial " + cable.serial;
  return tip;
}

// The index of the entry at or below TOP, -1 when it is not there.
int IndexOf(const IPortList& ports, const std::string& text, int top) {
  for (int i = std::max(top, 0); i < ports.ItemCount(); ++i)
    if (ports.ItemText(i) == text) return i;
  return -1;
}

}  // namespace

bool IsProlificCable(const platform::UsbSerialDevice& device) {
  return device.vendor == "067b" &&
         std::any_of(std::begin(kProlificProducts), std::end(kProlificProducts),
                     [&](const char* product) { return device.product == product; });
}

void ProlificPorts::Follow(const std::vector<platform::UsbSerialDevice>& devices, int top, IPortList& ports) {
  std::vector<PortItem> attached;
  for (const platform::UsbSerialDevice& device : devices)
    if (IsProlificCable(device)) attached.push_back({device.tty + ":", {device.tty, device.byIdName}, ToolTip(device)});
  auto find = [](std::vector<PortItem>& entries, const std::string& text) {
    return std::find_if(entries.begin(), entries.end(), [&](const PortItem& e) { return e.text == text; });
  };

  bool selectionGone = false;
  for (auto entry = listed_.begin(); entry != listed_.end();) {
    const int index = IndexOf(ports, entry->text, top);
    auto now = find(attached, entry->text);
    if (now != attached.end()) {
      if (index >= 0 && (now->toolTip != entry->toolTip || now->port != entry->port)) ports.UpdateItem(index, *now);
      *entry = *now;
      ++entry;
      continue;
    }
    if (index >= 0) {
      selectionGone = selectionGone || ports.SelectedItem() == index;
      ports.RemoveItem(index);
    }
    entry = listed_.erase(entry);
  }

  bool added = false;
  for (const PortItem& cable : attached) {
    if (find(listed_, cable.text) != listed_.end()) continue;
    ports.InsertItem(top, cable);
    ports.SelectItem(top);
    listed_.push_back(cable);
    added = true;
  }
  if (selectionGone && !added) ports.SelectItem(listed_.empty() ? -1 : top);
}

}  // namespace app
