#include "sim/label_scanner.h"

#include <algorithm>
#include <thread>

namespace sim {

SimLabelScanner::~SimLabelScanner() { Stop(); }

bool SimLabelScanner::Start() {
  if (thread_.Running()) return true;
  if (!line_.Open(kScannerSpeed)) return false;
  devicePath_ = line_.ToolPath();
  thread_.Start("qzsim-scanner", [this] { Run(); });
  return true;
}

void SimLabelScanner::Stop() {
  if (!thread_.Running()) return;
  thread_.Stop();
  line_.Close();
}

std::uint32_t SimLabelScanner::ToolLineSpeed() const {
  std::lock_guard guard(lock_);
  return line_.ToolSpeed();
}

void SimLabelScanner::Scan(const std::string& label, const std::vector<std::size_t>& pieces,
                           std::chrono::milliseconds gap) {
  const std::string text = label + "\r";
  std::lock_guard guard(lock_);
  auto due = Clock::now();
  std::size_t at = 0;
  for (std::size_t size : pieces) {
    if (at >= text.size()) break;
    pending_.push_back({due, text.substr(at, size)});
    at += size;
    due += gap;
  }
  if (at < text.size()) pending_.push_back({due, text.substr(at)});
}

void SimLabelScanner::Run() {
  // A scanner only sends, and a few bytes at a time: a short tick is enough.
  std::unique_lock guard(lock_);
  while (!thread_.Stopping()) {
    const auto now = Clock::now();
    auto due = std::stable_partition(pending_.begin(), pending_.end(), [&](const Piece& p) { return p.due > now; });
    for (auto it = due; it != pending_.end(); ++it) line_.Queue(it->bytes);
    pending_.erase(due, pending_.end());
    bool garbled;
    line_.Receive(&garbled);  // a scanner ignores what it is sent
    line_.Pump();
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    guard.lock();
  }
}

}  // namespace sim
