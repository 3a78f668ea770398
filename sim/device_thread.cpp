#include "sim/device_thread.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace sim {

DeviceThread::DeviceThread() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeviceThread::~DeviceThread() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void DeviceThread::Start(const char* name, std::function<void()> loop) {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([name, loop = std::move(loop)] {
    pthread_setname_np(pthread_self(), name);
    loop();
  });
}

void DeviceThread::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  Wake();
  thread_.join();
  stopping_ = false;
  TakeWake();
}

void DeviceThread::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

void DeviceThread::TakeWake() {
  std::uint64_t count;
  [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
}

}  // namespace sim
