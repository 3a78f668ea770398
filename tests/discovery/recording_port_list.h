#pragma once
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"

// A port list that keeps what it was given, as the dialog's combo box would:
// the selection moves with its item, and removing the selected item selects
// the one that takes its place.
class RecordingPortList final : public IPortList {
 public:
  void InsertItem(int index, const std::string& text) override {
    items.insert(items.begin() + index, text);
    toolTips.insert(toolTips.begin() + index, "");
    if (selected >= index) ++selected;
  }
  void SelectItem(int index) override { selected = index; }
  void RemoveItem(int index) override {
    items.erase(items.begin() + index);
    toolTips.erase(toolTips.begin() + index);
    if (selected > index || selected == ItemCount()) --selected;
  }
  void SetItemToolTip(int index, const std::string& text) override { toolTips[index] = text; }
  int ItemCount() const override { return static_cast<int>(items.size()); }
  std::string ItemText(int index) const override { return items[index]; }
  int SelectedItem() const override { return selected; }

  std::string SelectedText() const { return selected >= 0 ? items[selected] : "<none>"; }

  std::vector<std::string> items;
  std::vector<std::string> toolTips;
  int selected = -1;
};
