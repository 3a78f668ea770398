// What needs fork: a child process whose exit is watched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/tick.h"
#include "tests/support/port_reading.h"

namespace {

using platform::Event;

TEST(WorkerThread, StillWaitingDoesNotHoldBackTheProgramsExit) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    auto never = std::make_shared<Event>();
    platform::WorkerThread::Start([never] { return never->Wait(5000); });
    platform::Sleep(50);  // the worker is inside its wait
    std::exit(0);         // static objects are destroyed while it waits
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(ElapsedMs(start), 2000) << "the exit waited for the worker's 5 s wait";
}

}  // namespace
