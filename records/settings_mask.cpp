#include "records/settings_mask.h"

namespace records {

std::string MaskField(std::string_view message, int position) {
  std::size_t start = 0;
  for (int field = 1; field < position; ++field) {
    const std::size_t comma = message.find(',', start);
    const std::size_t lineEnd = message.find_first_of("\r\n", start);
    if (comma == std::string_view::npos || comma > lineEnd) return std::string(message);
    start = comma + 1;
  }
  std::size_t end = message.find_first_of(",\r\n", start);
  if (end == std::string_view::npos) end = message.size();
  // A line that ends right where the field would begin has no such field.
  if (start == message.size() || (start == end && end < message.size() && message[end] != ',')) {
    return std::string(message);
  }
  return std::string(message.substr(0, start)) + kMaskedValue + std::string(message.substr(end));
}

std::array<std::string, 4> MaskSettingsMessages(std::array<std::string, 4> messages) {
  std::string& gprs = messages[kPasswordMessage - 1];
  gprs = MaskField(gprs, kPasswordField);
  return messages;
}

}  // namespace records
