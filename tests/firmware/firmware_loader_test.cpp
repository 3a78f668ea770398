// The simulated tracker's firmware loader, and the sender against its fault modes
// over a real pseudo-terminal.
#include "sim/firmware_loader.h"

#include <gtest/gtest.h>

#include "firmware/block_sender.h"
#include "firmware/com_transfer_port.h"
#include "firmware/transfer_result.h"
#include "firmware/update_flow.h"
#include "serial/com_port.h"
#include "sim/sim_tracker.h"
#include "tests/firmware/program_runner.h"
#include "tests/firmware/test_image.h"
#include "tests/support/port_reading.h"

namespace {

TEST(FirmwareLoader, StartsOnOneAndOpensOnceASecond) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  platform::PortHandle port = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  port->Write("ati\r");
  EXPECT_NE(ReadUntil(*port, "OK\r\n", 2000).find("SIEMENS"), std::string::npos) << "the firmware answers first";
  const auto start = std::chrono::steady_clock::now();
  port->Write("1");
  EXPECT_EQ(ReadUntil(*port, "C", 1000), "C");
  EXPECT_LT(ElapsedMs(start), 300);
  EXPECT_EQ(ReadUntil(*port, "CC", 2500), "CC");
  EXPECT_GE(ElapsedMs(start), 1900);
  port->Write("ati\r");
  EXPECT_EQ(ReadUntil(*port, "OK", 300).find("SIEMENS"), std::string::npos) << "the loader has the line now";
}

TEST(FirmwareLoader, OneInsideACommandIsNoRequest) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  platform::PortHandle port = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  port->Write("at+cmgw=+1\r");
  EXPECT_NE(ReadUntil(*port, "\r\r\n", 1000).find("at+cmgw=+1"), std::string::npos);
  EXPECT_EQ(ReadUntil(*port, "C", 1200).find('C'), std::string::npos) << "no loader";
}

// A sender that gives up says CAN CAN; the loader then stops waiting for an
// image and the firmware answers again.
TEST(FirmwareLoader, SendersCancelHandsTheLineBackToTheFirmware) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  platform::PortHandle port = serial::OpenComPort(tracker.DevicePath().c_str(), 115200);
  ASSERT_TRUE(port);
  port->Write("1");
  EXPECT_EQ(ReadUntil(*port, "C", 1000), "C");
  port->Write("\x18");
  port->Write("ati\r");
  EXPECT_EQ(ReadUntil(*port, "OK", 500).find("SIEMENS"), std::string::npos) << "one CAN cancels nothing";
  EXPECT_FALSE(tracker.LoaderImage().cancelledBySender);
  port->Write("\x18\x18");
  port->Write("ati\r");
  EXPECT_NE(ReadUntil(*port, "OK\r\n", 2000).find("SIEMENS"), std::string::npos);
  EXPECT_TRUE(tracker.LoaderImage().cancelledBySender);
}

// Sends the image to the tracker's loader the way the update does; returns the sender's code.
std::int32_t SendToLoader(sim::SimTracker& tracker, const std::string& image) {
  ScratchFolder folder;
  const std::string path = folder.Write("fw.bin", image);
  firmware::SendUpdateRequest(tracker.DevicePath().c_str());
  firmware::CComTransferPort port;
  if (port.Open(tracker.DevicePath().c_str()) != 0 || port.Configure(115200) != 0) return firmware::ERR_PORT;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  firmware::CFileBlockSource source(file, static_cast<std::int32_t>(image.size()));
  firmware::CBlockSender sender(&port);
  testing::internal::CaptureStdout();
  const std::int32_t result = sender.SendBatch("fw.bin", static_cast<std::uint32_t>(image.size()), &source, 30000);
  testing::internal::GetCapturedStdout();
  std::fclose(file);
  return result;
}

TEST(FirmwareLoader, FaultModesAndWhatTheSenderMakesOfThem) {
  const struct {
    const char* legend;
    sim::LoaderFault fault;
    int faultBlock;
    std::int32_t result;
    bool complete;
    int rejected;
    std::size_t blocksKept;
  } cases[] = {
      {"a block damaged on the line is refused and sent again", sim::LoaderFault::CorruptBlock, 2, 0, true, 1, 5},
      {"a lost ACK: no reply within 3000 ms ends the transfer", sim::LoaderFault::DropAck, 2, firmware::ERR_TIMEOUT, false, 0, 2},
      {"CAN CAN, then CAN CAN to the resend", sim::LoaderFault::Cancel, 2, firmware::ERR_CANCELLED, false, 0, 2},
      {"the wrong prompt after the header", sim::LoaderFault::WrongPrompt, 1, firmware::ERR_BAD_PROMPT, false, 0, 0},
      {"silent after block 3", sim::LoaderFault::SilentAfterBlock, 3, firmware::ERR_TIMEOUT, false, 0, 3},
      {"a stray byte before every reply: the header is sent until the retries run out", sim::LoaderFault::StrayBytes,
       1, firmware::ERR_RETRIES, false, 0, 0},
  };
  const std::string image = TestImage(5 * 1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.loader.fault = c.fault;
    options.loader.faultBlock = c.faultBlock;
    sim::SimTracker tracker(options);
    ASSERT_TRUE(tracker.Start());
    EXPECT_EQ(SendToLoader(tracker, image), c.result);
    const sim::LoadedImage loaded = tracker.LoaderImage();
    EXPECT_EQ(loaded.complete, c.complete);
    EXPECT_EQ(loaded.rejectedBlocks, c.rejected);
    EXPECT_EQ(loaded.data.size(), c.blocksKept * 1024);
    if (c.complete) {
      EXPECT_TRUE(loaded.data == image);
    }
  }
}

TEST(FirmwareLoader, QzsimWritesTheImageItReceivedWhenItEnds) {
  ScratchFolder folder;
  const std::string image = TestImage(3000);
  folder.Write("fw.bin", image);
  const std::string saved = folder.Path() + "/loaded.bin";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t qzsim = fork();
  if (qzsim == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl(QZ_BUILD_DIR "/qzsim", "qzsim", "--loader", "nak", "--loader-image", saved.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  char device[128] = {};
  ASSERT_GT(read(out[0], device, sizeof device - 1), 0);
  close(out[0]);
  std::string printed;
  EXPECT_EQ(RunHeadlessUpdate(folder.Path(), std::string(device, strcspn(device, "\n")), "fw.bin", &printed), 0);
  kill(qzsim, SIGTERM);
  int status = 0;
  waitpid(qzsim, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(folder.Read("loaded.bin") == image);
}

}  // namespace
