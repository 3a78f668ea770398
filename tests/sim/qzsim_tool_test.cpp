#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "serial/com_port.h"
#include "tests/support/port_reading.h"

namespace {

std::string QzsimPath() { return QZ_BUILD_DIR "/qzsim"; }

// Starts qzsim with the given arguments; returns its pid and the path it printed.
pid_t StartQzsim(const std::vector<std::string>& args, std::string* printed) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    std::vector<char*> argv{const_cast<char*>("qzsim")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QzsimPath().c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[256] = {};
  if (fgets(line, sizeof line, in) != nullptr) *printed = std::string(line, strcspn(line, "\n"));
  fclose(in);
  return pid;
}

int StopQzsim(pid_t pid, int signal = SIGTERM) {
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QzsimTool, AnswersAtiAndGsnThroughItsPseudoTerminal) {
  const std::string link = "/tmp/qzsim-test-" + std::to_string(getpid());
  std::string path;
  pid_t pid = StartQzsim({"--link", link}, &path);
  ASSERT_GT(pid, 0);
  // Expectations only from here on: qzsim is stopped whatever they find.
  std::error_code error;
  EXPECT_EQ(std::filesystem::canonical(path, error).string().rfind("/dev/pts/", 0), 0u)
      << path << " leads to a pseudo-terminal";

  platform::PortHandle port = serial::OpenComPort(link.c_str(), 115200);
  EXPECT_TRUE(port) << "the link leads to the device";
  if (port) {
    port->Write("ati\r");
    EXPECT_NE(ReadUntil(*port, "OK\r\n", 2000).find("SIEMENS"), std::string::npos);
    port->Write("at+gsn\r");
    std::string imei = ReadUntil(*port, "OK\r\n", 2000);
    EXPECT_NE(imei.find("at+gsn\r\r\n"), std::string::npos) << imei;
    port->Close();
  }

  EXPECT_EQ(StopQzsim(pid), 0);
  EXPECT_NE(access(link.c_str(), F_OK), 0) << "link removed on exit";
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "and the tracker's own";
}

// A script's stop, a closed terminal and Ctrl+C end it alike: nothing of it is left.
TEST(QzsimTool, EachStopSignalRemovesItsLinkAndFolder) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string link = "/tmp/qzsim-test-" + std::to_string(getpid()) + "-" + std::to_string(signal);
    std::string path;
    const pid_t pid = StartQzsim({"--link", link}, &path);
    ASSERT_GT(pid, 0);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(access(link.c_str(), F_OK), 0);
    EXPECT_EQ(StopQzsim(pid, signal), 0);
    EXPECT_NE(access(link.c_str(), F_OK), 0) << "its link";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the tracker's folder " << folder;
  }
}

TEST(QzsimTool, MessageStoreOptions) {
  const std::string marker = "GSMATResp!\r\n";
  const struct {
    const char* legend;
    std::vector<std::string> args;
    std::string sent;
    std::string answer;
  } cases[] = {
      {"the sample settings", {"--sample-settings"}, "at+cmgf=1\rat+cmgr=4\r",
       marker + "at+cmgf=1\r\r\nOK\r\n" + marker +
           "at+cmgr=4\r\r\n+CMGR: \"STO UNSENT\",\"+4\",\r\n203.0.113.10,\r\r\n\r\nOK\r\n"},
      {"no marker", {"--store-fault", "no-marker"}, "at+cmgf=1\r", "at+cmgf=1\r\r\nOK\r\n"},
      {"a CMS error with its code", {"--store-fault", "cms-error", "--cms-error", "321"}, "at+cmgf=1\r",
       marker + "at+cmgf=1\r\r\n+CMS ERROR: 321\r\n"},
      {"a late OK with its delay", {"--store-fault", "late-ok", "--late-ok", "100"}, "at+cmgf=1\r",
       marker + "at+cmgf=1\r" + marker + "\r\nOK\r\n"},
  };
  for (const auto& c : cases) {
    std::string path;
    pid_t pid = StartQzsim(c.args, &path);
    ASSERT_GT(pid, 0);
    platform::PortHandle port = serial::OpenComPort(path.c_str(), 115200);
    ASSERT_TRUE(port) << c.legend;
    port->Write(c.sent);
    EXPECT_EQ(ReadUntil(*port, c.answer, 2000), c.answer) << c.legend;
    port->Close();
    EXPECT_EQ(StopQzsim(pid), 0) << c.legend;
  }
}

TEST(QzsimTool, RefusesBadOptions) {
  const std::vector<std::string> cases[] = {
      {"--mode", "loud"},
      {"--store-fault", "loud"},
      {"--cms-error", "3x"},
      {"--late-ok", "-1"},
  };
  for (const auto& args : cases) {
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      execl(QzsimPath().c_str(), "qzsim", args[0].c_str(), args[1].c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 2) << args[0] << " " << args[1];
  }
}

}  // namespace
