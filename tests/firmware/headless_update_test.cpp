// The program as a production script runs it: qz380test --update-firmware.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/tick.h"
#include "serial/com_port.h"
#include "sim/sim_tracker.h"
#include "tests/firmware/program_runner.h"
#include "tests/firmware/test_image.h"
#include "tests/support/device_holder.h"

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

// On a noisy line every damaged packet or reply is caught: the transfer ends
// with the image whole (damaged blocks sent again) or in the failure line,
// never in success with a damaged image.
TEST(HeadlessUpdate, NoisyLineEndsWholeOrInTheFailureLine) {
  ScratchFolder folder;
  const std::string image = TestImage(6000);
  folder.Write("fw.bin", image);
  const struct {
    const char* legend;
    sim::LoaderOpening opening;
    double share;
    std::uint32_t seeds;
  } cases[] = {
      {"CRC-16: a fifth of packets and replies damaged, in several runs", sim::LoaderOpening::Crc, 0.2, 6},
      {"the 8-bit sum, likewise", sim::LoaderOpening::Checksum, 0.2, 3},
      {"streamed: a damaged block cancels the batch", sim::LoaderOpening::Streaming, 0.2, 3},
      {"every packet and reply damaged: the sender gives up after ten tries", sim::LoaderOpening::Crc, 1.0, 1},
  };
  int wholeAfterResends = 0, failed = 0;
  for (const auto& c : cases) {
    for (std::uint32_t seed = 1; seed <= c.seeds; ++seed) {
      sim::TrackerOptions options;
      options.loader.opening = c.opening;
      options.loader.fault = sim::LoaderFault::NoisyLine;
      options.loader.noiseShare = c.share;
      options.loader.noiseSeed = seed;
      sim::SimTracker tracker(options);
      ASSERT_TRUE(tracker.Start());
      std::string out;
      const int exitCode = RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "fw.bin", &out);
      const sim::LoadedImage loaded = tracker.LoaderImage();
      if (exitCode == 0) {
        EXPECT_TRUE(out.ends_with("\nSent OK\nUpdate Succeed\n")) << c.legend << ", seed " << seed;
        EXPECT_TRUE(loaded.complete && loaded.data == image) << c.legend << ", seed " << seed << ": byte for byte";
        if (loaded.rejectedBlocks > 0) ++wholeAfterResends;
      } else {
        EXPECT_EQ(exitCode, 1) << c.legend << ", seed " << seed;
        EXPECT_TRUE(out.ends_with(kFailedLine)) << c.legend << ", seed " << seed;
        ++failed;
      }
    }
  }
  EXPECT_GT(wholeAfterResends, 0) << "some runs end whole after blocks were sent again";
  EXPECT_GT(failed, 0) << "and some in the failure line";
}

TEST(HeadlessUpdate, PortAliasNamesThePort) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  ScratchFolder folder;
  const std::string image = TestImage(3000);
  folder.Write("fw.bin", image);
  std::string out;
  EXPECT_EQ(RunInFolder(folder.Path(),
                        {Qz380testPath(), "--port", "TRACKER=" + tracker.DevicePath(), "--update-firmware", "TRACKER",
                         "fw.bin"},
                        &out),
            0)
      << out;
  ASSERT_TRUE(tracker.WaitForLoadedImage(2000));
  EXPECT_TRUE(tracker.LoaderImage().data == image);
}

// A program that opened the port without a lock (gpsd takes none) reads what
// the tracker says; the update names it before it waits for the tracker.
TEST(HeadlessUpdate, AnotherProgramWithThePortOpenIsNamed) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  const DeviceHolder holder(tracker.DevicePath(), DeviceHolder::Lock::None);
  ASSERT_GT(holder.Pid(), 0);
  ScratchFolder folder;
  folder.Write("fw.bin", TestImage(3000));
  std::string out, errors;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "fw.bin", &out, &errors), 0) << out;
  EXPECT_EQ(errors, "qz380test: " + tracker.DevicePath() + ": also open in sleep (pid " +
                        std::to_string(holder.Pid()) + "); stop it first\n");
}

// The loader, once asked for, waits for an image and answers nothing else:
// an image that cannot be sent must not make the tracker start it.
TEST(HeadlessUpdate, ImageThatCannotBeSentFailsWithoutTouchingTheTracker) {
  ScratchFolder folder;
  const std::string deep(200, 'd');
  ASSERT_EQ(mkdir((folder.Path() + "/" + deep).c_str(), 0700), 0);
  const std::string longPath = deep + "/" + std::string(56, 'n') + ".bin";  // 261 bytes
  folder.Write(longPath, TestImage(100));
  const std::string wideName = std::string(120, 'w') + ".bin";  // with its NUL and "100": 128 bytes
  folder.Write(wideName, TestImage(100));
  ASSERT_EQ(mkdir((folder.Path() + "/folder.bin").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((folder.Path() + "/pipe.bin").c_str(), 0600), 0);
  ASSERT_EQ(truncate(folder.Write("huge.bin", "").c_str(), 1LL << 31), 0);
  const struct {
    const char* legend;
    std::string file;
    const char* cause;  // on standard error, after the file's name
  } cases[] = {
      {"missing", "missing.bin", "No such file or directory"},
      {"a folder", "folder.bin", "not a regular file"},
      {"a named pipe, which a plain open would wait on for ever", "pipe.bin", "not a regular file"},
      {"a path of 260 bytes or more", longPath, "path too long for the transfer's header block"},
      {"a name that does not fit the header block with its size", wideName,
       "path too long for the transfer's header block"},
      {"2^31 bytes", "huge.bin", "2 GiB or more, larger than a transfer can count"},
  };
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  for (const auto& c : cases) {
    std::string out, errors;
    EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), c.file, &out, &errors), 1) << c.legend;
    EXPECT_EQ(out, kFailedLine) << c.legend;
    EXPECT_EQ(errors, "qz380test: " + c.file + ": " + c.cause + "\n") << c.legend;
    platform::Sleep(100);
    EXPECT_TRUE(tracker.ToolWrites().empty()) << c.legend << ": no update request";
  }
}

TEST(HeadlessUpdate, PortThatDoesNotOpenIsTheFailureLineAndExitCodeOne) {
  ScratchFolder folder;
  folder.Write("fw.bin", TestImage(100));
  std::string out;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), "/dev/qz-no-such-port", "fw.bin", &out), 1);
  EXPECT_EQ(out, kFailedLine);
}

// A port missing, one held by another process and, made by root, a device
// node that only a group may use, opened by a user outside it.
TEST(HeadlessUpdate, PortThatDoesNotOpenGivesItsCauseOnStandardError) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  platform::PortHandle held = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(held);
  ScratchFolder folder;
  folder.Write("fw.bin", TestImage(100));
  std::string out, errors;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), "/dev/qz-no-such-port", "fw.bin", &out, &errors), 1);
  EXPECT_EQ(errors, "qz380test: /dev/qz-no-such-port: no such device (unplugged?)\n");
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), tracker.DevicePath(), "fw.bin", &out, &errors), 1);
  // The holder is named as the system knows this test program (its first 15 characters).
  std::string holder;
  std::getline(std::ifstream("/proc/self/comm"), holder);
  EXPECT_EQ(errors, "qz380test: " + tracker.DevicePath() + ": in use by " + holder + " (pid " +
                        std::to_string(getpid()) + ")\n");
  EXPECT_EQ(out, kFailedLine);

  if (geteuid() != 0) GTEST_SKIP() << "making a device node another user may not open takes root";
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const group* dialout = getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  ASSERT_EQ(chown(name, 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // the image itself is readable for nobody
  const std::string data = folder.Path() + "/data";  // and the unit records go where nobody may write
  ASSERT_EQ(mkdir(data.c_str(), 0777), 0);
  ASSERT_EQ(chmod(data.c_str(), 0777), 0);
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
                                      "/usr/bin/env", "XDG_DATA_HOME=" + data, Qz380testPath(), "--update-firmware",
                                      name, "fw.bin"},
                                     &out, &errors);
    EXPECT_EQ(exitCode, 1) << c.cause;
    EXPECT_EQ(errors, "qz380test: " + std::string(name) + ": " + c.cause + "\n");
  }
  close(master);
  close(slave);
}

}  // namespace
