#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/stop_requests.h"

namespace {

// What a child process saw of a signal raised twice, as its exit code.
enum ChildResult { kAnswered = 0, kNotInstalled = 10, kNotRequested, kWrongName, kListenerNotCalledTwice };

int RaiseTwiceInChild(int number, const char* expectedName) {
  const pid_t child = fork();
  if (child != 0) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::atomic<int> calls{0};
  if (!platform::InstallStopRequests()) _exit(kNotInstalled);
  platform::SetStopListener([&] { ++calls; });
  raise(number);
  raise(number);
  if (platform::StopRequested().Wait(5000) != platform::kEventSignalled) _exit(kNotRequested);
  if (platform::StopRequestName() != expectedName) _exit(kWrongName);
  for (int i = 0; i < 500 && calls < 2; ++i) usleep(10000);
  if (calls != 2) _exit(kListenerNotCalledTwice);
  platform::SetStopListener({});
  _exit(kAnswered);
}

TEST(StopRequests, EachSignalBecomesARequestInsteadOfEndingTheProcess) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (const Case& c : cases) EXPECT_EQ(RaiseTwiceInChild(c.number, c.name), kAnswered) << c.name;
}

}  // namespace
