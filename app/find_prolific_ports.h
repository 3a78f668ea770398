#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/usb_serial_devices.h"
#include "session/session_observer.h"

namespace app {

// An entry of the port list: the text shown ("ttyUSB0:"), the port it opens
// with its stable name, and the text shown while the pointer rests on it.
struct PortItem {
  std::string text;
  session::PortEntry port;
  std::string toolTip;
};

// The port list of the main dialog as port discovery sees it; the dialog
// implements it over its combo box, each item's port as its data.
class IPortList {
 public:
  // Inserts the item at INDEX, moving the items from there down.
  virtual void InsertItem(int index, const PortItem& item) = 0;
  // Selects the item at INDEX; -1 selects none.
  virtual void SelectItem(int index) = 0;
  virtual void RemoveItem(int index) = 0;
  // Replaces the item's port and tooltip; its text stays.
  virtual void UpdateItem(int index, const PortItem& item) = 0;
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int index) const = 0;
  // The selected item's index, -1 with none.
  virtual int SelectedItem() const = 0;

 protected:
  ~IPortList() = default;
};

// The USB serial devices attached now.
using UsbSerialSource = std::function<std::vector<platform::UsbSerialDevice>()>;

// A cable of the PL2303 family, as the kernel's pl2303 driver binds them:
// vendor 067b, product 2303, 23a3, 23b3, 23c3, 23d3, 23e3 or 23f3.
bool IsProlificCable(const platform::UsbSerialDevice& device);

// The entries of the PL2303 cables in the port list: the tty name and ":"
// ("ttyUSB0:") opening the tty, with the stable name as the tooltip (the USB
// identity without one). Follow keeps them in step with the cables attached.
class ProlificPorts {
 public:
  // Removes the entries of the cables no longer attached and inserts one for
  // each new cable at index TOP (the top of the cable entries), selecting it,
  // so the last one found ends up first and selected. A selected entry that
  // stays keeps the selection; when the selected entry goes and no cable
  // came, the top cable is selected, or nothing with none left. The first
  // call with TOP 0 on a list without cables is the start-up discovery: every
  // cable at index 0 and selected in turn.
  void Follow(const std::vector<platform::UsbSerialDevice>& devices, int top, IPortList& ports);

 private:
  std::vector<PortItem> listed_;
};

}  // namespace app
