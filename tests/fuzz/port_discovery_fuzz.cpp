// Port discovery over a fake USB device tree, then as cables come and go: the
// lister reports exactly the ports the tree holds, each with its device's ids
// and its first stable name, ttyUSB ports in the order of their numbers; the
// port list then holds one entry "<tty>:" for each PL2303 cable attached now,
// below the extra ports and above COM1, each with its stable name (or its USB
// identity) as the tooltip. Cables that stay keep their places, new ones go
// on top, the last one found first and selected; a selection that stays is
// kept, and one whose cable went moves to the top cable.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"
#include "tests/discovery/recording_port_list.h"
#include "tests/fuzz/support/fake_usb_tree.h"
#include "tests/fuzz/support/require.h"

namespace {

using platform::UsbSerialDevice;

bool SameDevice(const UsbSerialDevice& a, const UsbSerialDevice& b) {
  return a.vendor == b.vendor && a.product == b.product && a.serial == b.serial && a.tty == b.tty &&
         a.byIdName == b.byIdName;
}

// The number of "ttyUSB<N>" with up to six digits.
std::optional<unsigned long> UsbNumber(const std::string& tty) {
  const std::string prefix = "ttyUSB";
  if (tty.size() <= prefix.size() || tty.size() > prefix.size() + 6 || tty.rfind(prefix, 0) != 0) return std::nullopt;
  if (tty.find_first_not_of("0123456789", prefix.size()) != std::string::npos) return std::nullopt;
  return std::stoul(tty.substr(prefix.size()));
}

void CheckListing(const std::vector<UsbSerialDevice>& listed, const std::vector<FakeUsbTree::Port>& ports) {
  std::vector<bool> matched(ports.size(), false);
  for (const UsbSerialDevice& device : listed) {
    std::size_t i = 0;
    while (i < ports.size() && (matched[i] || !SameDevice(ports[i].device, device))) ++i;
    Require(i < ports.size(), "every port listed is in the tree, with its device's ids and first stable name");
    matched[i] = true;
  }
  Require(listed.size() == ports.size(), "every port of the tree is listed");
  std::optional<unsigned long> last;
  for (const UsbSerialDevice& device : listed) {
    const std::optional<unsigned long> n = UsbNumber(device.tty);
    if (!n) continue;
    Require(!last || *last <= *n, "ttyUSB ports come in the order of their numbers");
    last = n;
  }
}

struct Cable {
  std::string entry;
  std::string toolTip;
};

// The PL2303 cables among the attached ports, each terminal once, with the
// tooltip of its first port.
std::vector<Cable> Cables(const std::vector<FakeUsbTree::Port>& attached) {
  std::vector<Cable> cables;
  for (const FakeUsbTree::Port& port : attached) {
    if (!port.prolific) continue;
    const std::string entry = port.device.tty + ":";
    if (std::any_of(cables.begin(), cables.end(), [&](const Cable& c) { return c.entry == entry; })) continue;
    std::string tip = port.device.byIdName;
    if (tip.empty()) {
      tip = "USB " + port.device.vendor + ":" + port.device.product;
      if (!port.device.serial.empty()) tip += ", serial " + port.device.serial;
    }
    cables.push_back({entry, tip});
  }
  return cables;
}

std::vector<UsbSerialDevice> Devices(const std::vector<FakeUsbTree::Port>& ports) {
  std::vector<UsbSerialDevice> devices;
  for (const FakeUsbTree::Port& port : ports) devices.push_back(port.device);
  return devices;
}

// Follows the attached ports and checks the list against what it held before:
// `top` extra ports above `block` cable entries.
void FollowAndCheck(app::ProlificPorts& discovery, const std::vector<FakeUsbTree::Port>& attached, int top,
                    std::size_t& block, RecordingPortList& list) {
  const std::vector<std::string> before = list.items;
  const std::string selectedBefore = list.SelectedText();
  const int selectedIndex = list.selected;
  const std::vector<Cable> cables = Cables(attached);
  auto attachedNow = [&](const std::string& entry) {
    return std::find_if(cables.begin(), cables.end(), [&](const Cable& c) { return c.entry == entry; });
  };

  std::vector<std::string> stayed, added;
  const auto blockBegin = before.begin() + top;
  const auto blockEnd = blockBegin + static_cast<std::ptrdiff_t>(block);
  for (auto it = blockBegin; it != blockEnd; ++it)
    if (attachedNow(*it) != cables.end()) stayed.push_back(*it);
  for (const Cable& cable : cables)
    if (std::find(blockBegin, blockEnd, cable.entry) == blockEnd) added.push_back(cable.entry);

  std::vector<std::string> expected(before.begin(), blockBegin);
  expected.insert(expected.end(), added.rbegin(), added.rend());
  expected.insert(expected.end(), stayed.begin(), stayed.end());
  expected.insert(expected.end(), blockEnd, before.end());

  discovery.Follow(Devices(attached), top, list);
  const std::size_t oldBlock = block;
  block = cables.size();

  Require(list.items == expected,
          "the cable entries are the cables attached now, new ones on top of those that stay, the rest untouched");
  for (std::size_t i = static_cast<std::size_t>(top); i < static_cast<std::size_t>(top) + block; ++i)
    Require(list.toolTips[i] == attachedNow(list.items[i])->toolTip,
            "a cable's tooltip is its stable name, or its USB identity without one");
  for (std::size_t i = static_cast<std::size_t>(top); i < static_cast<std::size_t>(top) + block; ++i)
    Require(list.ports[i].name + ":" == list.items[i], "a cable's entry opens the tty it shows");
  const bool selectionWent = selectedIndex >= top && selectedIndex < top + static_cast<int>(oldBlock) &&
                             std::find(stayed.begin(), stayed.end(), selectedBefore) == stayed.end();
  if (!added.empty()) {
    Require(list.selected == top, "the last cable found is selected");
  } else if (selectionWent) {
    Require(list.selected == (block > 0 ? top : -1), "when the selected cable goes, the top cable is selected");
  } else {
    Require(list.SelectedText() == selectedBefore, "otherwise the selection stays");
  }
}

}  // namespace

// The choices, from the back: the tree, the extra ports, then up to three
// changes, each a selection by the user and the ports attached then (a part
// of the tree's, in the order found, or turned round).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const FakeUsbTree tree(input);
  const std::vector<FakeUsbTree::Port> ports = tree.Ports();
  CheckListing(tree.Lister().List(), ports);

  // Start-up: the cables found go into the empty list, then the extra ports
  // above them, each selected in turn, then COM1.
  RecordingPortList list;
  app::ProlificPorts discovery;
  std::size_t block = 0;
  FollowAndCheck(discovery, ports, 0, block, list);
  static const char* const kExtraPorts[] = {"/dev/pts/9", "ttyUSB0:"};  // an extra port may look like a cable's
  const int top = static_cast<int>(input.ChoiceBelow(3));
  for (int i = 0; i < top; ++i) {
    list.InsertItem(0, {kExtraPorts[i], {kExtraPorts[i], ""}, ""});
    list.SelectItem(0);
  }
  list.InsertItem(list.ItemCount(), {"COM1:", {"COM1", ""}, ""});

  for (unsigned change = 0, changes = input.ChoiceBelow(4); change < changes; ++change) {
    const int pick = static_cast<int>(input.ChoiceBelow(static_cast<unsigned>(list.ItemCount()) + 2)) - 1;
    if (pick < list.ItemCount()) list.SelectItem(pick);
    std::vector<FakeUsbTree::Port> attached;
    for (const FakeUsbTree::Port& port : ports)
      if (input.ChoiceBelow(2) == 1) attached.push_back(port);
    if (input.ChoiceBelow(2) == 1) std::reverse(attached.begin(), attached.end());
    FollowAndCheck(discovery, attached, top, block, list);
  }
  return 0;
}
