// The names the desktop shows for the program's windows, read from a private
// X server (Xvfb) with xwininfo: each caption arrives as the program sets it,
// with nothing appended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(WindowNames, AreTheCaptionsWithNothingAppended) {
  int displayPipe[2];
  ASSERT_EQ(pipe(displayPipe), 0);
  const pid_t server = Spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-nolisten", "tcp", "-screen", "0",
                              "1280x1024x24"});
  close(displayPipe[1]);
  std::string number;
  char c;
  while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
  close(displayPipe[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;

  char home[] = "/tmp/qz-window-names-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const pid_t program = Spawn({QZ_BUILD_DIR "/qz380test", "--simulate"},
                              {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", std::string("XDG_CONFIG_HOME=") + home,
                               std::string("XDG_RUNTIME_DIR=") + home,
                               std::string("XDG_DATA_HOME=") + home});
  std::string tree;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    tree = Output("xwininfo -display " + display + " -root -tree");
    if (tree.find("\"QZ_381ConfigTools\"") != std::string::npos && tree.find("\"Simulated devices\"") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  End(program);
  End(server);
  std::filesystem::remove_all(home);
  // A name in quotes is the whole name: "QZ_381ConfigTools — ..." does not match.
  EXPECT_NE(tree.find("\"QZ_381ConfigTools\":"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"Simulated devices\":"), std::string::npos) << tree;
}

}  // namespace
