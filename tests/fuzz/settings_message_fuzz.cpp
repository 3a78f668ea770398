// A settings message from the tracker written into the values: any text, any
// count. Only the message's own fields change, each to its comma-separated
// piece of the text up to its first line end; only the work area's first 255
// characters count, and a last piece that it cuts off is not applied; nothing
// past the count is read. No field gets a CR, an LF or a comma, and a dialog
// that shows the values shows their rows in its lists. The message composed
// from the values then applies back to the same values.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/message_format.h"
#include "settings/settings_view.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/settings_checks.h"

namespace {

constexpr std::size_t kWorkAreaCharacters = 255;
constexpr const char* kUnset = "?";

// Codes the hidden fields may hold before the message comes: rows of their
// lists, near misses and empty.
constexpr const char* kPriorCodes[] = {"", "0", "3", "9", "22", "+8.00", "+8", "09"};
constexpr int kCodeFields[] = {res::IDC_EDIT_REPORT_MODE, res::IDC_EDIT_REPORT_METHOD, res::IDC_EDIT_TIME_ZONE, res::IDC_EDIT_REPORT_FORMAT,
                               res::IDC_EDIT_ECHO};

// Every field of the four messages "?", the code fields as chosen.
settings::SettingsValues PriorValues(FuzzInput& input) {
  settings::SettingsValues values;
  for (const settings::SettingsField& field : settings::AllSettingsFields()) values.*field.value = kUnset;
  for (int id : kCodeFields) *settings::FieldValue(values, id) = kPriorCodes[input.ChoiceBelow(std::size(kPriorCodes))];
  return values;
}

// The pieces of the text that fields take: up to its first line end within
// the count, split at commas; none without a comma. Past the work area the
// line is cut, and its last piece with it.
std::vector<std::string> Pieces(std::string_view text) {
  std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  const bool cut = line.size() > kWorkAreaCharacters;
  line = line.substr(0, kWorkAreaCharacters);
  if (line.find(',') == std::string_view::npos) return {};
  std::vector<std::string> pieces;
  for (std::size_t start = 0;; ) {
    const std::size_t comma = line.find(',', start);
    pieces.emplace_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (cut) pieces.pop_back();
  return pieces;
}

void Apply(settings::SettingsValues& values, int k, std::string_view text) {
  // A buffer of exactly `count` bytes, so a read past it is a finding.
  const std::unique_ptr<char[]> bytes(new char[text.size()]);
  std::memcpy(bytes.get(), text.data(), text.size());
  FakeControls before;
  ShowValues(before, values);
  ApplyMessage(values, k, bytes.get(), text.size());
  RequireFieldsFitTheirMessages(values);
  ShowAndRequireListsFollow(before, values);
}

}  // namespace

// The choices, from the back: the message, the hidden fields' codes, then the
// count (mostly the whole text); the data is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const int k = 1 + static_cast<int>(input.ChoiceBelow(settings::kMessageCount));
  settings::SettingsValues fields = PriorValues(input);
  const bool cutShort = input.ChoiceBelow(4) == 0;
  const std::size_t cut = input.Choice16();
  std::string_view text = input.TakeRest();
  if (cutShort) text = text.substr(0, cut % (text.size() + 1));

  const settings::SettingsValues before = fields;
  Apply(fields, k, text);
  const std::vector<std::string> pieces = Pieces(text);
  const auto positions = settings::MessageFields(k);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const bool taken = i < pieces.size() && !pieces[i].empty();
    Require(fields.*positions[i].value == (taken ? pieces[i] : before.*positions[i].value),
            "a field takes its non-empty piece of the text, and keeps its value otherwise");
  }
  for (const settings::SettingsField& field : settings::AllSettingsFields()) {
    Require(field.message == k || fields.*field.value == before.*field.value, "only the message's own fields change");
  }

  char composed[settings::kMessageCapacity];
  const std::size_t length = settings::ComposeMessage(fields, k, composed, sizeof composed);
  if (length >= sizeof composed) return 0;
  settings::SettingsValues again = PriorValues(input);
  const settings::SettingsValues prior = again;
  Apply(again, k, std::string_view(composed, length));
  for (const settings::SettingsField& field : positions) {
    const std::string& sent = fields.*field.value;
    Require(again.*field.value == (sent.empty() ? prior.*field.value : sent),
            "a composed message applies back to the same values, an empty one leaving its field");
  }
  return 0;
}
