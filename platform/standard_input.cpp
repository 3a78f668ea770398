#include "platform/standard_input.h"

namespace platform {

std::optional<std::string> InputLines::Next() {
  std::size_t end = pending_.find('\n');
  if (end == std::string::npos && !ended_) {
    ended_ = !ReadArrived(&pending_);
    end = pending_.find('\n');
  }
  if (end == std::string::npos) {
    if (!ended_ || pending_.empty()) return std::nullopt;
    end = pending_.size();
  }
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace platform
