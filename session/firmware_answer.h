#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace session {

// Finds the tracker's firmware text in what the reader receives: the answer
// to "qz+fwv", whoever sent it (the "Firmware  版本" button, a script). Fed
// complete lines, in order.
class FirmwareAnswer {
 public:
  // The firmware text once the lines since the echo "qz+fwv" hold it.
  std::optional<std::string> LinesReceived(std::string_view lines);

 private:
  std::string answer_;  // the lines since the echo, until the text came or a few lines went by
  bool awaiting_ = false;
};

}  // namespace session
