// The program as a production script runs it: qz380test --update-firmware.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/com_port.h"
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

// A port missing, one held by another process and, made by root, a device
// node that only a group may use, opened by a user outside it.
TEST(HeadlessUpdate, PortThatDoesNotOpenGivesItsCauseOnStandardError) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  PortHandle held = OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(held);
  ScratchFolder folder;
  folder.Write("fw.bin", TestImage(100));
  std::string out, errors;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), "/dev/qz-no-such-port", "fw.bin", &out, &errors), 1);
  EXPECT_EQ(errors, "qz380test: /dev/qz-no-such-port: no such device (unplugged?)\n");
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "fw.bin", &out, &errors), 1);
  EXPECT_EQ(errors, "qz380test: " + tracker.DevicePath() + ": in use by firmware_tests (pid " +
                        std::to_string(getpid()) + ")\n");
  EXPECT_EQ(out, kFailedLine);

  if (geteuid() != 0) GTEST_SKIP() << "making a device node another user may not open takes root";
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const group* dialout = getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  ASSERT_EQ(chown(name, 0, dialout->gr_gid), 0);
  const struct {
    mode_t mode;
    std::string cause;
  } cases[] = {
      {0660, "permission denied; add the user to group dialout and log in again"},
      {0600, "permission denied (owner root, group dialout, mode 0600)"},  // the group would not help
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(name, c.mode), 0);
    const int exitCode = RunInFolder(folder.Path(),
                                     {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      Qz380testPath(), "--update-firmware", name, "fw.bin"},
                                     &out, &errors);
    EXPECT_EQ(exitCode, 1) << c.cause;
    EXPECT_EQ(errors, "qz380test: " + std::string(name) + ": " + c.cause + "\n");
  }
  close(master);
  close(slave);
}

}  // namespace
