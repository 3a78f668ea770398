// The headless update against a YMODEM receiver written elsewhere: lrzsz's rb,
// on a socket pair behind socat's pseudo-terminal (on a pseudo-terminal of its
// own rb flushes its input after every ACK).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/firmware/program_runner.h"
#include "tests/firmware/test_image.h"

namespace {

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for the process to end, at most the time given; kills it after that.
void Reap(pid_t pid, int milliseconds) {
  int status = 0;
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

TEST(LrzszInterop, RbStoresTheImageByteForByte) {
  if (!Installed("rb") || !Installed("socat")) GTEST_SKIP() << "lrzsz or socat not installed";
  ScratchFolder folder;
  ASSERT_EQ(mkdir((folder.Path() + "/send").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder.Path() + "/receive").c_str(), 0700), 0);
  const std::string image = TestImage(30000);
  folder.Write("send/fw.bin", image);
  const std::string link = folder.Path() + "/port";

  const pid_t socat = fork();
  if (socat == 0) {
    // rb refuses absolute names and crashes on a file that exists: a scratch folder, -y.
    const std::string receiver = "SYSTEM:cd " + folder.Path() + "/receive && rb --ymodem -y 2>/dev/null; sleep 1";
    execlp("socat", "socat", ("pty,raw,echo=0,link=" + link).c_str(), receiver.c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i) usleep(10000);
  ASSERT_EQ(access(link.c_str(), F_OK), 0) << "socat made no pseudo-terminal";

  std::string out;
  const int exitCode = RunHeadlessUpdate(folder.Path() + "/send", link, "fw.bin", &out);
  Reap(socat, 5000);
  EXPECT_EQ(exitCode, 0) << out;
  EXPECT_TRUE(out.ends_with("Update Succeed\n")) << out;
  EXPECT_TRUE(folder.Read("receive/fw.bin") == image) << "rb keeps exactly the size in the header";
}

}  // namespace
