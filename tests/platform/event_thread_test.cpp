#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/tick.h"
#include "tests/support/port_reading.h"

namespace {

using platform::Event;

TEST(Events, WaitForAnyReportsTheLowestSetIndexAndClearsOnlyIt) {
  Event a, b, c;
  Event* all[] = {&a, &b, &c};
  c.Set();
  b.Set();
  EXPECT_EQ(platform::WaitForAnyEvent(all, 3, 0), platform::kEventSignalled + 1);
  EXPECT_EQ(platform::WaitForAnyEvent(all, 3, 0), platform::kEventSignalled + 2);
  EXPECT_EQ(platform::WaitForAnyEvent(all, 3, 0), platform::kWaitTimeout);
}

TEST(Events, TimeOutAfterAboutTheTimeGiven) {
  Event e;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(e.Wait(100), 258u);
  EXPECT_GE(ElapsedMs(start), 95);
  EXPECT_LT(ElapsedMs(start), 1000);
}

TEST(Events, ManualResetStaysSetAutoResetClears) {
  Event manual(Event::Kind::ManualReset), automatic;
  manual.Set();
  automatic.Set();
  EXPECT_EQ(manual.Wait(0), platform::kEventSignalled);
  EXPECT_EQ(manual.Wait(0), platform::kEventSignalled);
  EXPECT_EQ(automatic.Wait(0), platform::kEventSignalled);
  EXPECT_EQ(automatic.Wait(0), platform::kWaitTimeout);
  manual.Reset();
  EXPECT_EQ(manual.Wait(0), platform::kWaitTimeout);
}

TEST(Events, SetFromAnotherThreadWakesTheWait) {
  Event e;
  auto setter = platform::WorkerThread::Start([&] {
    platform::Sleep(50);
    e.Set();
    return 0u;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(e.Wait(5000), platform::kEventSignalled);
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_TRUE(setter->Wait(5000));
}

TEST(WorkerThread, WaitTimesOutThenSeesTheEndAndExitCode) {
  Event release;
  auto thread = platform::WorkerThread::Start([&] {
    release.Wait(10000);
    return 7u;
  });
  EXPECT_FALSE(thread->Wait(50));
  EXPECT_FALSE(thread->HasEnded());
  release.Set();
  EXPECT_TRUE(thread->Wait(5000));
  EXPECT_EQ(thread->ExitCode(), 7u);
}

TEST(WorkerThread, OutlivesItsHandle) {
  std::atomic<bool> ran{false};
  Event done;
  platform::WorkerThread::Start([&] {
    platform::Sleep(20);
    ran = true;
    done.Set();
    return 0u;
  });  // handle dropped at once, as a closed thread handle
  EXPECT_EQ(done.Wait(5000), platform::kEventSignalled);
  EXPECT_TRUE(ran);
}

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

TEST(Tick, CountsMilliseconds) {
  std::uint32_t before = platform::GetTickCount();
  platform::Sleep(60);
  std::uint32_t elapsed = platform::GetTickCount() - before;  // unsigned difference survives the wrap
  EXPECT_GE(elapsed, 55u);
  EXPECT_LT(elapsed, 2000u);
}

}  // namespace
