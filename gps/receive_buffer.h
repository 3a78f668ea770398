#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

namespace gps {

// Where received text goes: DispatchReceived's contract. It gets the kept
// unfinished line followed by the new bytes, NUL-terminated, and returns how
// many trailing bytes form no complete line yet.
using ReceivedTextSink = std::function<unsigned(const char* buffer, unsigned length)>;

// The sink of anything with that DispatchReceived: the line dispatch, the device session.
template <typename Dispatcher>
ReceivedTextSink DispatchTo(Dispatcher& dispatcher) {
  return [&dispatcher](const char* buffer, unsigned length) { return dispatcher.DispatchReceived(buffer, length); };
}

// The receive buffer of a reader of the tracker's stream: the unfinished line
// kept from earlier reads, then the newest bytes, then a NUL, so at most 4095
// bytes of data. Bytes may be fed in pieces of any size: a piece larger than
// the room is handed over in as many fills as it needs. After each fill the
// bytes behind the last line feed are kept in front of the next; a buffer
// filled with 4095 bytes and no line feed could never be read past, and is
// dropped. Optionally a line feed with no carriage return before it becomes
// CR LF, also across pieces, as the tracker's own stream ends its lines.
class ReceiveBuffer {
 public:
  static constexpr std::size_t kSize = 4096;
  static constexpr std::size_t kMaxData = kSize - 1;

  enum class LineEnds { AsReceived, Repaired };
  explicit ReceiveBuffer(LineEnds lineEnds = LineEnds::AsReceived) : repair_(lineEnds == LineEnds::Repaired) {}
  ReceiveBuffer(const ReceiveBuffer&) = delete;
  ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

  // Bytes that fit behind the kept tail in one fill.
  std::size_t Room() const { return kMaxData - kept_; }
  std::size_t Kept() const { return kept_; }

  // Hands the bytes to the sink behind the kept tail. False when a full buffer
  // without a line feed was dropped on the way.
  bool Feed(std::string_view bytes, const ReceivedTextSink& sink);
  // The stream has ended: with repaired line ends, a last line without its
  // line end is completed and handed over.
  void EndOfStream(const ReceivedTextSink& sink);
  // Forgets the kept tail: what comes next does not continue it.
  void Clear();

 private:
  // Copies what fits of the bytes behind the kept tail; returns how many were taken.
  std::size_t Fill(std::string_view bytes, std::size_t* used);
  // Hands the first `used` bytes to the sink and keeps its tail; false when it dropped a full buffer.
  bool Hand(std::size_t used, const ReceivedTextSink& sink);

  static constexpr int kNothingYet = 256;
  const bool repair_;
  char data_[kSize];
  std::size_t kept_ = 0;
  int last_ = kNothingYet;  // the last byte fed, for the line-end repair
};

}  // namespace gps
