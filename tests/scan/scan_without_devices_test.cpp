// The port scan where no device answers, on every system: ports that are not
// there, and none at all.
#include "tests/scan/scan_fixture.h"

namespace {

using ScanWithoutDevices = ScanFixture;

TEST_F(ScanWithoutDevices, NoPortOpensAndTheSelectionStays) {
  Ports({"COM7:", "COM8:"}, 1);
  platform::SetPortAlias("COM7", "/dev/no-such-port-7");
  platform::SetPortAlias("COM8", "/dev/no-such-port-8");
  QStringList lines;
  Scan([&](QDialog* scan) {
    ASSERT_TRUE(Completes(scan));
    lines = Lines(scan);
    SaveScreenshot(scan, "scan_dialog_no_port");
  });
  EXPECT_EQ(lines, (QStringList{"COM7   -------->[Open failed]", "COM8   -------->[Open failed]"}));
  EXPECT_EQ(PortList()->currentIndex(), 1);
}

TEST_F(ScanWithoutDevices, EmptyListCompletesAtOnce) {
  Ports({});
  QStringList lines{"not read"};
  Scan([&](QDialog* scan) {
    ASSERT_TRUE(Completes(scan));
    lines = Lines(scan);
  });
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(PortList()->currentIndex(), -1);
}

}  // namespace
