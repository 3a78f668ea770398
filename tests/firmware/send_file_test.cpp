#include "firmware/send_file.h"

#include <gtest/gtest.h>

#include "firmware/block_sender.h"
#include "tests/firmware/scripted_receiver.h"
#include "tests/firmware/test_image.h"

namespace {

struct ProgressLog : firmware::ITransferProgress {
  void OnProgress(std::int32_t sent, std::int32_t total) override { calls.push_back({sent, total}); }
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

TEST(SendFile, PrintsProgressAndResultAndTellsTheObserver) {
  ScratchFolder folder;
  const std::string path = folder.Write("Image.BIN", TestImage(1500));
  ScriptedReceiver rx;
  ProgressLog progress;
  testing::internal::CaptureStdout();
  EXPECT_EQ(firmware::SendFile(&rx, path.c_str(), &progress), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Sending " + path + "...\n" +
                     "       0 bytes of 1500 -   0%\r"
                     "    1024 bytes of 1500 -  68%\r"
                     "    1500 bytes of 1500 - 100%\r"
                     "\nSent OK\n");
  EXPECT_EQ(progress.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1500}, {1024, 1500}, {1500, 1500}}));
  std::string lowered = path;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(rx.packets.at(0).Data().substr(0, lowered.size() + 5), lowered + std::string(1, '\0') + "1500")
      << "the whole path, lowered, names the file";
}

TEST(SendFile, FailsWithoutSendingWhenTheImageCannotBeRead) {
  ScratchFolder folder;
  for (const std::string& path : {folder.Path() + "/missing.bin", folder.Path()}) {
    SCOPED_TRACE(path);
    ScriptedReceiver rx;
    testing::internal::CaptureStdout();
    EXPECT_EQ(firmware::SendFile(&rx, path.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(rx.reads, 0);
    EXPECT_TRUE(rx.packets.empty());
  }
}

TEST(SendFile, AnyFailureOfTheBatchIsOne) {
  ScratchFolder folder;
  const std::string path = folder.Write("fw.bin", TestImage(100));
  ScriptedReceiver never("");
  testing::internal::CaptureStdout();
  EXPECT_EQ(firmware::SendFile(&never, path.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sending " + path + "...\n");
}

// The file source counts against the size taken before the transfer.
TEST(FileBlockSource, EndsCleanlyOnlyAtTheSizeTakenAtTheStart) {
  ScratchFolder folder;
  const std::string path = folder.Write("fw.bin", TestImage(1500));
  const struct {
    const char* legend;
    std::int32_t size;
    std::int32_t result;
    const char* labels;
  } cases[] = {
      {"the file shrank after its size was taken: early end", 3000, firmware::ERR_SOURCE, "SOH0 STX1 SOH2 SOH3 SOH4 SOH5"},
      {"the file grew, so it was rewritten while it went out: no end of the batch", 1024, firmware::ERR_SOURCE, "SOH0 STX1"},
      {"the file as it was", 1500, 0, "SOH0 STX1 SOH2 SOH3 SOH4 SOH5 EOT EOT SOH0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    firmware::CFileBlockSource source(file, c.size);
    ScriptedReceiver rx;
    firmware::CBlockSender sender(&rx);
    testing::internal::CaptureStdout();
    EXPECT_EQ(sender.SendBatch("fw.bin", static_cast<std::uint32_t>(c.size), &source, firmware::kHandshakeTimeoutMs), c.result);
    testing::internal::GetCapturedStdout();
    std::fclose(file);
    EXPECT_EQ(rx.Labels(), c.labels);
  }
}

TEST(FileBlockSource, EmptyFileIsOneReadOfNothing) {
  ScratchFolder folder;
  std::FILE* file = std::fopen(folder.Write("empty.bin", "").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  firmware::CFileBlockSource source(file, 0);
  char buffer[1024];
  testing::internal::CaptureStdout();
  EXPECT_EQ(source.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "       0 bytes of 0 -   0%\r");
  std::fclose(file);
}

}  // namespace
