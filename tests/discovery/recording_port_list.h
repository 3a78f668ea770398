#pragma once
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"

// A port list that keeps what it was given, as the dialog's combo box would:
// the selection moves with its item, and removing the selected item selects
// the one that takes its place.
class RecordingPortList final : public app::IPortList {
 public:
  void InsertItem(int index, const app::PortItem& item) override {
    items.insert(items.begin() + index, item.text);
    toolTips.insert(toolTips.begin() + index, item.toolTip);
    ports.insert(ports.begin() + index, item.port);
    if (selected >= index) ++selected;
  }
  void SelectItem(int index) override { selected = index; }
  void RemoveItem(int index) override {
    items.erase(items.begin() + index);
    toolTips.erase(toolTips.begin() + index);
    ports.erase(ports.begin() + index);
    if (selected > index || selected == ItemCount()) --selected;
  }
  void UpdateItem(int index, const app::PortItem& item) override {
    toolTips[index] = item.toolTip;
    ports[index] = item.port;
  }
  int ItemCount() const override { return static_cast<int>(items.size()); }
  std::string ItemText(int index) const override { return items[index]; }
  int SelectedItem() const override { return selected; }

  std::string SelectedText() const { return selected >= 0 ? items[selected] : "<none>"; }

  std::vector<std::string> items;
  std::vector<std::string> toolTips;
  std::vector<session::PortEntry> ports;  // what each item opens
  int selected = -1;
};
