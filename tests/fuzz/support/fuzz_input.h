#pragma once
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string_view>

// The fuzzer's bytes for one run: data is taken from the front, choices from
// the back, so a seed can be plain data (a capture, a reply stream) whose last
// bytes steer the run. Once the two meet, data is empty and every choice is 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return bytes_.empty(); }
  std::size_t Size() const { return bytes_.size(); }

  std::uint8_t Choice() {
    if (bytes_.empty()) return 0;
    const auto c = static_cast<std::uint8_t>(bytes_.back());
    bytes_.remove_suffix(1);
    return c;
  }
  // A choice in [0, count).
  unsigned ChoiceBelow(unsigned count) { return Choice() % count; }
  // Two choice bytes as one number.
  std::uint16_t Choice16() {
    const unsigned low = Choice();
    return static_cast<std::uint16_t>(low | Choice() << 8);
  }

  // Up to `count` bytes of data.
  std::string_view Take(std::size_t count) {
    const std::string_view taken = bytes_.substr(0, count);
    bytes_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view TakeRest() { return Take(bytes_.size()); }
  // The data up to and including the next line feed (all of it without one), at most `count` bytes.
  std::string_view TakeLine(std::size_t count) {
    const std::size_t end = bytes_.find('\n');
    return Take(std::min(end == std::string_view::npos ? bytes_.size() : end + 1, count));
  }

 private:
  std::string_view bytes_;
};
