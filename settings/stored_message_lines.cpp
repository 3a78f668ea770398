#include "settings/stored_message_lines.h"

#include <algorithm>
#include <vector>

#include "settings/settings_values.h"

namespace settings {

namespace {

constexpr char kMasked[] = "***";

// Where the field at `position` (from 1) of the first line begins and ends;
// nothing when the line ends before it.
std::optional<std::pair<std::size_t, std::size_t>> FieldSpan(std::string_view text, int position) {
  const std::size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
  std::size_t start = 0;
  for (int field = 1; field < position; ++field) {
    const std::size_t comma = text.find(',', start);
    if (comma >= lineEnd) return std::nullopt;
    start = comma + 1;
  }
  return std::pair{start, std::min(text.find(',', start), lineEnd)};
}

// The positions of message k's secret fields, from the last to the first.
std::vector<int> SecretPositions(int k) {
  std::vector<int> positions;
  const auto fields = MessageFields(k);
  for (std::size_t i = fields.size(); i-- > 0;) {
    if (fields[i].secret) positions.push_back(static_cast<int>(i) + 1);
  }
  return positions;
}

}  // namespace

std::optional<std::string> StoredMessageAddress(std::string_view line) {
  int addressField;
  if (line.starts_with("+CMGR:")) {
    addressField = 2;
  } else if (line.starts_with("+CMGL:")) {
    addressField = 3;
  } else {
    return std::nullopt;
  }
  line.remove_prefix(6);
  line = line.substr(0, line.find_first_of("\r\n"));
  // Fields end at a comma outside double quotes.
  std::size_t start = 0;
  for (int field = 1;; ++field) {
    std::size_t end = start;
    bool quoted = false;
    while (end < line.size() && (quoted || line[end] != ',')) quoted ^= line[end++] == '"';
    std::string_view value = line.substr(start, end - start);
    while (value.starts_with(' ')) value.remove_prefix(1);
    if (field == addressField) {
      if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
      return std::string(value.substr(1, value.size() - 2));
    }
    if (end == line.size()) return std::nullopt;
    start = end + 1;
  }
}

int SettingsMessageOfHeader(std::string_view line) {
  const std::optional<std::string> address = StoredMessageAddress(line);
  for (int k = 1; address && k <= kMessageCount; ++k) {
    if (*address == "+" + std::to_string(k)) return k;
  }
  return 0;
}

std::string MaskSecretFields(int k, std::string_view text) {
  std::string masked(text);
  for (int position : SecretPositions(k)) {
    if (const auto span = FieldSpan(masked, position)) masked.replace(span->first, span->second - span->first, kMasked);
  }
  return masked;
}

bool ReachesSecretField(int k, std::string_view text) {
  const std::vector<int> positions = SecretPositions(k);
  return std::any_of(positions.begin(), positions.end(), [&](int p) { return FieldSpan(text, p).has_value(); });
}

}  // namespace settings
