#pragma once
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"

// A port list that keeps what it was given, as the dialog's combo box would.
class RecordingPortList final : public IPortList {
 public:
  void InsertItem(int index, const std::string& text) override {
    items.insert(items.begin() + index, text);
    if (selected >= index) ++selected;
  }
  void SelectItem(int index) override { selected = index; }

  std::vector<std::string> items;
  int selected = -1;
};
