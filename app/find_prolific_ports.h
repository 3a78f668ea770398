#pragma once
#include <string>

#include "platform/registry.h"

// The port list of the main dialog as port discovery sees it; the dialog
// implements it over its combo box.
class IPortList {
 public:
  // Inserts TEXT as the item at INDEX, moving the items from there down.
  virtual void InsertItem(int index, const std::string& text) = 0;
  // Selects the item at INDEX.
  virtual void SelectItem(int index) = 0;

 protected:
  ~IPortList() = default;
};

// Puts the ports of the PL2303 cables that the registry knows at the top of
// the list ("COM4:"), each new one at index 0 and selected, so the last one
// found ends up first. Leaves the list alone when the registry knows none.
void FindProlificPorts(const platform::IRegistry& registry, IPortList& ports);
