#include "sim/sim_tracker.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace sim {
namespace {

// The longest the tracker's thread sleeps when nothing is due.
constexpr auto kIdleTick = std::chrono::milliseconds(10);

}  // namespace

SimTracker::SimTracker(TrackerOptions options)
    : options_(std::move(options)),
      gsm_(options_.answerMode, options_.identity, options_.store),
      gps_(options_.gps),
      loader_(options_.loader) {}

SimTracker::~SimTracker() { Stop(); }

bool SimTracker::Start() {
  if (thread_.Running()) return true;
  std::string folder = (std::filesystem::temp_directory_path() / "qzsim-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  linkFolder_ = folder;
  devicePath_ = folder + "/tracker";
  if (!line_.Open(kTrackerSpeed) || !PointLink()) {
    line_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(linkFolder_, ignored);
    return false;
  }
  line_.SetThrottle(options_.throttle);
  plugged_ = true;
  thread_.Start("qzsim-tracker", [this] { Run(); });
  return true;
}

void SimTracker::Stop() {
  if (!thread_.Running()) return;
  thread_.Stop();
  line_.Close();
  plugged_ = false;
  std::error_code ignored;
  std::filesystem::remove_all(linkFolder_, ignored);
}

bool SimTracker::PointLink() {
  // A new link beside the old one, renamed over it: the name never goes missing.
  const std::string next = devicePath_ + ".next";
  ::unlink(next.c_str());
  return ::symlink(line_.ToolPath().c_str(), next.c_str()) == 0 && std::rename(next.c_str(), devicePath_.c_str()) == 0;
}

void SimTracker::Unplug() {
  {
    std::unique_lock guard(lock_);
    if (!plugged_) return;
    plugged_ = false;
    // A poll of the line holds it open, so the tool's port would hang up only
    // once that poll returns: end it, and close the line when nobody polls it.
    thread_.Wake();
    pollEnded_.wait(guard, [this] { return !pollingLine_; });
    line_.Close();
  }
  thread_.Wake();
}

bool SimTracker::PlugIn() {
  {
    std::lock_guard guard(lock_);
    if (plugged_) return true;
    if (!line_.Open(line_.DeviceSpeed()) || !PointLink()) {
      line_.Close();
      return false;
    }
    plugged_ = true;
  }
  thread_.Wake();
  return true;
}

bool SimTracker::Plugged() const {
  std::lock_guard guard(lock_);
  return plugged_;
}

std::uint32_t SimTracker::ToolLineSpeed() const {
  std::lock_guard guard(lock_);
  return line_.ToolSpeed();
}

std::string SimTracker::Received() const {
  std::lock_guard guard(lock_);
  return received_;
}

void SimTracker::ClearReceived() {
  std::lock_guard guard(lock_);
  received_.clear();
}

bool SimTracker::WaitForReceived(std::string_view text, std::uint32_t milliseconds) const {
  std::unique_lock guard(lock_);
  return receivedChanged_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return received_.find(text) != std::string::npos; });
}

void SimTracker::SendFromTracker(std::string text) {
  {
    std::lock_guard guard(lock_);
    line_.Queue(text);
  }
  thread_.Wake();
}

std::vector<SimTracker::ToolWrite> SimTracker::ToolWrites() const {
  std::lock_guard guard(lock_);
  return toolWrites_;
}

TrackerState SimTracker::State() const {
  std::lock_guard guard(lock_);
  return state_;
}

std::vector<StoredMessage> SimTracker::StoredMessages() const {
  std::lock_guard guard(lock_);
  return gsm_.Store().Messages();
}

bool SimTracker::PutMessages(const std::vector<StoredMessage>& messages) {
  std::lock_guard guard(lock_);
  return gsm_.Store().Put(messages);
}

void SimTracker::SetStoreFault(StoreFault fault) {
  std::lock_guard guard(lock_);
  gsm_.SetStoreFault(fault);
}

LoadedImage SimTracker::LoaderImage() const {
  std::lock_guard guard(lock_);
  return loader_.Image();
}

bool SimTracker::WaitForLoadedImage(std::uint32_t milliseconds) const {
  std::unique_lock guard(lock_);
  return receivedChanged_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return loader_.Image().complete; });
}

void SimTracker::DispatchInput(std::string_view input) {
  if (loader_.Active()) {
    if (const std::string rest = loader_.OnInput(input, Clock::now(), *this); !rest.empty()) DispatchInput(rest);
    return;
  }
  if (state_.passThrough) {
    gps_.OnInput(input, *this);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] != '1') continue;
    gsm_.OnInput(input.substr(start, i - start), *this);
    start = i;
    if (gsm_.AwaitsCommand() && !state_.passThrough) {
      loader_.Start(Clock::now());
      if (const std::string rest = loader_.OnInput(input.substr(i + 1), Clock::now(), *this); !rest.empty())
        DispatchInput(rest);
      return;
    }
  }
  gsm_.OnInput(input.substr(start), *this);
}

void SimTracker::SendLater(Clock::duration delay, std::string bytes) {
  scheduled_.push_back({Clock::now() + delay, std::move(bytes)});
}

int SimTracker::PollTimeoutMicroseconds() const {
  auto timeout = std::chrono::duration_cast<Clock::duration>(kIdleTick);
  if (line_.HasOutput()) timeout = std::min(timeout, line_.OutputDelay());
  if (!line_.CanReceiveNow()) timeout = std::min(timeout, line_.InputDelay());
  const auto now = Clock::now();
  for (const Scheduled& s : scheduled_) timeout = std::min(timeout, std::max(s.due - now, Clock::duration::zero()));
  return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
}

void SimTracker::Run() {
  std::unique_lock guard(lock_);
  while (!thread_.Stopping()) {
    pollfd fds[2] = {{plugged_ && line_.CanReceiveNow() ? line_.PollFd() : -1, POLLIN, 0},
                     {thread_.WakeFd(), POLLIN, 0}};
    const int micros = PollTimeoutMicroseconds();
    pollingLine_ = fds[0].fd >= 0;
    guard.unlock();
    timespec timeout{micros / 1000000, (micros % 1000000) * 1000L};
    ::ppoll(fds, 2, &timeout, nullptr);
    if (fds[1].revents & POLLIN) thread_.TakeWake();
    guard.lock();
    pollingLine_ = false;
    pollEnded_.notify_all();
    if (thread_.Stopping()) break;

    bool garbled = false;
    std::string input = line_.CanReceiveNow() ? line_.Receive(&garbled) : std::string();
    if (!input.empty()) {
      toolWrites_.push_back({Clock::now(), line_.ToolSpeed(), input});
      receivedChanged_.notify_all();
    }
    if (!input.empty() && !garbled) {
      received_ += input;
      DispatchInput(input);
      receivedChanged_.notify_all();
    }
    if (state_.passThrough && line_.DeviceSpeed() != gps_.LineSpeed()) {
      line_.Pump();  // what the tracker said goes out at its own speed first
      line_.SetDeviceSpeed(gps_.LineSpeed());
    }
    const auto now = Clock::now();
    if (loader_.Active()) {
      loader_.OnTick(now, *this);
    } else {
      gsm_.OnTick(now, *this);
      gps_.OnTick(now, *this);
    }
    auto due = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                     [&](const Scheduled& s) { return s.due > now; });
    for (auto it = due; it != scheduled_.end(); ++it) line_.Queue(it->bytes);
    scheduled_.erase(due, scheduled_.end());
    line_.Pump();
  }
}

}  // namespace sim
