#include "gps/receive_buffer.h"

#include <algorithm>
#include <cstring>

namespace gps {

bool ReceiveBuffer::Feed(std::string_view bytes, const ReceivedTextSink& sink) {
  bool intact = true;
  while (!bytes.empty()) {
    std::size_t used = kept_;
    bytes.remove_prefix(Fill(bytes, &used));
    if (!Hand(used, sink)) intact = false;
  }
  return intact;
}

std::size_t ReceiveBuffer::Fill(std::string_view bytes, std::size_t* used) {
  if (!repair_) {
    const std::size_t n = std::min(kMaxData - *used, bytes.size());
    std::memcpy(data_ + *used, bytes.data(), n);
    *used += n;
    return n;
  }
  std::size_t taken = 0;
  while (taken < bytes.size() && *used < kMaxData) {
    const char c = bytes[taken];
    if (c == '\n' && last_ != '\r') {
      data_[(*used)++] = '\r';
      last_ = '\r';
      continue;  // the line feed itself goes in next, in the next fill if this one is full
    }
    data_[(*used)++] = c;
    last_ = static_cast<unsigned char>(c);
    ++taken;
  }
  return taken;
}

bool ReceiveBuffer::Hand(std::size_t used, const ReceivedTextSink& sink) {
  data_[used] = '\0';
  const std::size_t rest = std::min<std::size_t>(sink(data_, static_cast<unsigned>(used)), used);
  std::memmove(data_, data_ + used - rest, rest);
  kept_ = rest;
  if (kept_ < kMaxData) return true;
  kept_ = 0;
  return false;
}

void ReceiveBuffer::EndOfStream(const ReceivedTextSink& sink) {
  if (!repair_ || last_ == kNothingYet || last_ == '\n') return;
  Feed(last_ == '\r' ? "\n" : "\r\n", sink);
}

void ReceiveBuffer::Clear() {
  kept_ = 0;
  last_ = kNothingYet;
}

}  // namespace gps
