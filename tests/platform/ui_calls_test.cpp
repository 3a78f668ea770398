#include "platform/ui_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/tick.h"
#include "tests/support/port_reading.h"

namespace {

using platform::UiCalls;
using platform::WorkerThread;

TEST(UiCalls, WorkerCallsRunOnTheUiThreadWhileItWaits) {
  UiCalls ui([] {});
  auto target = ui.OpenTarget();
  const auto uiThread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> allOnUiThread{true};
  auto worker = WorkerThread::Start([&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(ui.Call(target, [&, i] {
        allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
        order.push_back(i);
      }));
      EXPECT_EQ(order.size(), std::size_t(i + 1)) << "the call returned only after it ran";
    }
    return 0u;
  });
  EXPECT_TRUE(ui.WaitServing(*worker, 5000));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(allOnUiThread);
}

TEST(UiCalls, EventLoopServesThroughTheWakeUp) {
  std::atomic<int> wakeUps{0};
  UiCalls ui([&] { ++wakeUps; });
  auto target = ui.OpenTarget();
  bool ran = false;
  auto worker = WorkerThread::Start([&] { return ui.Call(target, [&] { ran = true; }) ? 1u : 0u; });
  while (wakeUps == 0) platform::Sleep(1);
  ui.ServePending();  // what the event loop does on a wake-up
  ASSERT_TRUE(worker->Wait(5000));
  EXPECT_TRUE(ran);
  EXPECT_EQ(worker->ExitCode(), 1u);
}

TEST(UiCalls, CallsToAClosedTargetDoNotRunAndDoNotHang) {
  UiCalls ui([] {});
  auto target = ui.OpenTarget();
  std::atomic<bool> ran{false};
  std::atomic<bool> queued{false};
  auto worker = WorkerThread::Start([&] {
    queued = true;
    bool first = ui.Call(target, [&] { ran = true; });   // waits: nobody serves
    bool second = ui.Call(target, [&] { ran = true; });  // refused at once
    return (first ? 1u : 0u) + (second ? 2u : 0u);
  });
  while (!queued) platform::Sleep(1);
  platform::Sleep(20);
  ui.CloseTarget(target);
  ASSERT_TRUE(worker->Wait(5000)) << "the blocked worker was released";
  EXPECT_EQ(worker->ExitCode(), 0u);
  ui.ServePending();
  EXPECT_FALSE(ran);
}

TEST(UiCalls, OtherTargetsStayServedAndUiThreadCallsRunAtOnce) {
  UiCalls ui([] {});
  auto closed = ui.OpenTarget();
  auto open = ui.OpenTarget();
  ui.CloseTarget(closed);
  bool ran = false;
  EXPECT_FALSE(ui.Call(closed, [&] { ran = true; }));
  EXPECT_TRUE(ui.Call(open, [&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(UiCalls, WaitServingIsBoundedAndKeepsServing) {
  UiCalls ui([] {});
  auto target = ui.OpenTarget();
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  auto worker = WorkerThread::Start([&] {
    while (!stop) ui.Call(target, [&] { ++served; });
    return 0u;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ui.WaitServing(*worker, 200));
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_GT(served, 10);
  stop = true;
  EXPECT_TRUE(ui.WaitServing(*worker, 5000));
}

// The hooks keep the application's windows painted during the wait: they get
// their turns while calls keep the wait busy, and frame it exactly once.
TEST(UiCalls, WaitHooksFrameTheWaitAndRunMeanwhileEvenUnderAFloodOfCalls) {
  UiCalls ui([] {});
  auto target = ui.OpenTarget();
  std::vector<std::string> seen;  // hook names, and "call" once per served call run of them
  int meanwhile = 0;
  ui.SetWaitHooks({[&] { seen.push_back("begins"); }, [&] { ++meanwhile; }, [&] { seen.push_back("ends"); }});
  std::atomic<bool> stop{false};
  auto flood = WorkerThread::Start([&] {
    while (!stop) ui.Call(target, [&] { if (seen.back() != "call") seen.push_back("call"); });
    return 0u;
  });
  EXPECT_FALSE(ui.WaitServing(*flood, 300));
  EXPECT_EQ(seen, (std::vector<std::string>{"begins", "call", "ends"}));
  EXPECT_GE(meanwhile, 3) << "about every " << UiCalls::kWaitHookPeriodMs << " ms of 300";
  stop = true;
  seen.clear();
  EXPECT_TRUE(ui.WaitServing(*flood, 5000));
  EXPECT_EQ(seen.front(), "begins");
  EXPECT_EQ(seen.back(), "ends");

  ui.SetWaitHooks({});
  seen.clear();
  auto quick = WorkerThread::Start([] { return 0u; });
  EXPECT_TRUE(ui.WaitServing(*quick, 5000));
  EXPECT_TRUE(seen.empty()) << "removed";
}

// The opening of the configuration dialog adds up six such waits to its
// documented 10.5 s; a wait cut short by a fraction of a millisecond each time
// would bring it under.
TEST(UiCalls, AServedWaitNeverEndsBeforeItsTime) {
  UiCalls ui([] {});
  ui.SetWaitHooks({nullptr, [] {}, nullptr});  // the wait in slices, as the program runs it
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ui.WaitServing(nullptr, 0, 30), platform::kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30)) << "wait " << i;
  }
}

TEST(UiCalls, WaitServingForEventsServesMeanwhileAndGivesTheLowestSetOne) {
  UiCalls ui([] {});
  auto target = ui.OpenTarget();
  platform::Event first, second;
  platform::Event* events[] = {&first, &second};
  bool served = false;
  auto worker = WorkerThread::Start([&] {
    ui.Call(target, [&] { served = true; });  // the wait must carry this out, or the worker never sets
    second.Set();
    return 0u;
  });
  EXPECT_EQ(ui.WaitServing(events, 2, 5000), platform::kEventSignalled + 1);
  EXPECT_TRUE(served);
  second.Set();
  first.Set();
  EXPECT_EQ(ui.WaitServing(events, 2, 0), platform::kEventSignalled + 0);
  EXPECT_EQ(ui.WaitServing(events, 2, 0), platform::kEventSignalled + 1) << "the second stayed set";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui.WaitServing(events, 2, 100), platform::kWaitTimeout);
  EXPECT_EQ(ui.WaitServing(nullptr, 0, 100), platform::kWaitTimeout) << "no events: a pause that serves";
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_TRUE(worker->Wait(5000));
}

}  // namespace

namespace {

TEST(UiCalls, WorkersHoldingATargetSurviveTheUiCallsObject) {
  platform::UiCalls::TargetHandle target;
  std::atomic<bool> queued{false};
  platform::ThreadHandle worker;
  {
    platform::UiCalls ui([] {});
    target = ui.OpenTarget();
    worker = platform::WorkerThread::Start([&] {
      queued = true;
      bool first = target->Call([] {});  // nobody serves it: released by the end of ui
      platform::Sleep(20);
      bool second = target->Call([] {});  // after the end: refused at once
      return (first ? 1u : 0u) + (second ? 2u : 0u);
    });
    while (!queued) platform::Sleep(1);
    platform::Sleep(20);
  }
  ASSERT_TRUE(worker->Wait(5000));
  EXPECT_EQ(worker->ExitCode(), 0u);
}

}  // namespace
