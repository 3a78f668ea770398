// Starting the program where it cannot show its window.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace {

// Runs qz380test without options in the given environment additions; its exit
// status, and its standard error in *errors.
int StartProgram(const std::vector<std::pair<const char*, const char*>>& environment, std::string* errors) {
  int err[2];
  if (pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // an abort leaves no core file behind in the test folder
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    close(err[1]);
    for (const auto& [name, value] : environment) setenv(name, value, 1);
    execl(QZ_BUILD_DIR "/qz380test", "qz380test", nullptr);
    _exit(127);
  }
  close(err[1]);
  return CollectChild(pid, err[0], errors);
}

TEST(StartUp, NoDisplayToReachIsAFailedStartNotAnAbort) {
  std::string errors;
  // A display number no X server of this machine serves.
  const int status = StartProgram({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4093"}}, &errors);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << errors;
  EXPECT_NE(errors.find("could not connect to display :4093"), std::string::npos) << errors;
  EXPECT_NE(errors.find("qz380test: "), std::string::npos) << errors;
}

}  // namespace
