// Port discovery over a fake sysfs tree: the port list gets one entry
// "<tty>:" for each attached PL2303 cable, the cable's lowest-numbered
// ttyUSB, in the reverse order of the device names, with the top one
// selected; nothing else, and nothing at all without a cable.
#include <algorithm>
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"
#include "platform/registry_sysfs.h"
#include "tests/discovery/recording_port_list.h"
#include "tests/fuzz/support/fake_usb_tree.h"
#include "tests/fuzz/support/require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const FakeUsbTree tree(input);

  RecordingPortList list;
  FindProlificPorts(platform::ProlificSysfsRegistry(tree.DevicesFolder()), list);

  std::vector<FakeUsbTree::Cable> cables = tree.Cables();
  std::sort(cables.begin(), cables.end(), [](const auto& a, const auto& b) { return a.device < b.device; });
  std::reverse(cables.begin(), cables.end());
  Require(list.items.size() == cables.size(), "one entry for each attached cable");
  for (std::size_t i = 0; i < cables.size(); ++i) {
    const std::string& item = list.items[i];
    Require(!item.empty() && item.back() == ':' && cables[i].ttys.count(item.substr(0, item.size() - 1)) == 1,
            "each entry names its cable's lowest-numbered tty, the last device name first");
  }
  Require(list.selected == (cables.empty() ? -1 : 0), "the top entry is selected, if there is one");
  return 0;
}
