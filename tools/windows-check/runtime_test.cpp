// What the product's platform layer takes from the C++ runtime, checked as
// the mingw-w64 build runs it (under wine here): threads, timed waits,
// sleeping, files.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Runtime, TimedWaitWithoutNotifyLastsItsTime)
{
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lock(m);
  const auto start = Clock::now();
  EXPECT_EQ(cv.wait_for(lock, 200ms), std::cv_status::timeout);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 2s);
}

TEST(Runtime, NotifyEndsTimedWaitEarly)
{
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
  std::thread setter([&] {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(m);
    set = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  const auto start = Clock::now();
  EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return set; }));
  EXPECT_LT(Clock::now() - start, 5s);
  lock.unlock();
  setter.join();
}

TEST(Runtime, SleepLastsAtLeastItsTime)
{
  const auto start = Clock::now();
  std::this_thread::sleep_for(30ms);
  EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(Runtime, FileWrittenReadsBack)
{
  const auto path = std::filesystem::temp_directory_path() / "qz380test-runtime-check.bin";
  const std::string bytes("a\r\nb\n\0c", 7);
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(path);
  EXPECT_EQ(back, bytes);
}
