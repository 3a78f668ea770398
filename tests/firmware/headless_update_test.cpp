// The program as a production script runs it: qz380test --update-firmware.
#include <gtest/gtest.h>

#include "sim/sim_tracker.h"
#include "tests/firmware/program_runner.h"
#include "tests/firmware/test_image.h"

namespace {

const char kFailedLine[] = "Update Failed, Please Check COM Port or Device\n";

TEST(HeadlessUpdate, UpdatesTheSimulatedTrackerInEveryMode) {
  const struct {
    const char* legend;
    sim::LoaderOpening opening;
    bool throttle;
  } cases[] = {
      {"'C': CRC-16, each block acknowledged", sim::LoaderOpening::Crc, false},
      // Streaming leaves the sender no wait for replies, so the line sets the pace, as on a cable.
      {"'G': streamed", sim::LoaderOpening::Streaming, true},
      {"NAK: 8-bit sum", sim::LoaderOpening::Checksum, false},
  };
  ScratchFolder folder;
  const std::string image = TestImage(20000);
  folder.Write("fw.bin", image);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.loader.opening = c.opening;
    options.throttle = c.throttle;
    sim::SimTracker tracker(options);
    ASSERT_TRUE(tracker.Start());
    std::string out;
    EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "fw.bin", &out), 0);
    EXPECT_EQ(out.rfind("Sending fw.bin...\n", 0), 0u) << out;
    EXPECT_NE(out.find("   20000 bytes of 20000 - 100%\r"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\nSent OK\nUpdate Succeed\n")) << out;

    ASSERT_TRUE(tracker.WaitForLoadedImage(2000));
    const sim::LoadedImage loaded = tracker.LoaderImage();
    EXPECT_EQ(loaded.name, "fw.bin");
    EXPECT_EQ(loaded.size, 20000u);
    EXPECT_TRUE(loaded.data == image) << "byte for byte";
    EXPECT_EQ(loaded.rejectedBlocks, 0);
    EXPECT_EQ(loaded.endOfFileCount, 2) << "EOT again after the NAK";
    EXPECT_EQ(tracker.Received().front(), '1') << "the update request came first";
  }
}

TEST(HeadlessUpdate, FailureIsTheFailureLineAndExitCodeOne) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  ScratchFolder folder;
  std::string out;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "missing.bin", &out), 1);
  EXPECT_EQ(out, kFailedLine);
  EXPECT_TRUE(tracker.WaitForReceived("1", 1000)) << "the request goes out before the image is looked at";

  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), "/dev/qz-no-such-port", "missing.bin", &out), 1);
  EXPECT_EQ(out, kFailedLine);
}

}  // namespace
