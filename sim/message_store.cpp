#include "sim/message_store.h"

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
// A module keeps at most one short message's worth of text; the rest is lost.
constexpr std::size_t kMaxText = 160;
constexpr int kMemoryFull = 322;

std::string Ok() { return "\r\nOK\r\n"; }
std::string Error() { return "\r\nERROR\r\n"; }
std::string CmsError(int code) { return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n"; }

// The error answer that the fault puts in place of every store answer, if any.
std::optional<std::string> Refusal(const StoreOptions& options) {
  if (options.fault == StoreFault::Error) return Error();
  if (options.fault == StoreFault::CmsError) return CmsError(options.cmsError);
  return std::nullopt;
}

// "1" to "20" as a place number; 0 for anything else.
int PlaceIndex(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return 0;
  int index = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    index = index * 10 + (c - '0');
  }
  return index <= MessageStore::kPlaces ? index : 0;
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The text a faulty module keeps: without the last character before its line end.
std::string Shortened(std::string text) {
  const std::size_t last = text.find_last_not_of("\r\n");
  if (last != std::string::npos) text.erase(last, 1);
  return text;
}

// The length field of a detailed header: the text's characters before its line end.
std::string TextLength(const StoredMessage& m) { return std::to_string(m.text.find_last_not_of("\r\n") + 1); }

}  // namespace

std::optional<std::string> MessageStore::Answer(std::string_view typed, std::string_view lowered,
                                                const StoreOptions& options) {
  // Every store command is "at+cmg" and one letter, then "=" and its argument.
  if (lowered.size() > 7 && lowered[7] != '=') return std::nullopt;
  const std::string_view name = lowered.substr(0, 7);
  const std::string_view argument = typed.size() > 8 ? typed.substr(8) : std::string_view{};
  if (name == "at+cmgw") {
    if (!textMode_) return Error();
    // The destination is the first parameter; type of address and status are not kept.
    entry_ = Entry{std::string(Unquoted(argument.substr(0, argument.find(',')))), {}};
    return "\r\n> ";
  }
  if (name == "at+cmgf") {
    if (auto refusal = Refusal(options)) return refusal;
    if (argument != "0" && argument != "1") return Error();
    textMode_ = argument == "1";
    return Ok();
  }
  if (name == "at+cmgd") {
    if (auto refusal = Refusal(options)) return refusal;
    const int index = PlaceIndex(argument);
    if (index == 0 || options.fault == StoreFault::DeleteFails) return Error();
    places_[index - 1].reset();  // an empty place is deleted without complaint
    return Ok();
  }
  if (name == "at+cmgr") {
    if (auto refusal = Refusal(options)) return refusal;
    return textMode_ ? Read(PlaceIndex(argument), options) : Error();
  }
  if (name == "at+cmgl") {
    if (auto refusal = Refusal(options)) return refusal;
    return textMode_ ? List(Unquoted(argument), options) : Error();
  }
  return std::nullopt;
}

std::optional<std::string> MessageStore::TakeTextByte(char c, const StoreOptions& options) {
  if (c == kEsc) {
    entry_.reset();
    return Ok();
  }
  if (c != kCtrlZ) {
    if (entry_->text.size() < kMaxText) entry_->text += c;
    return std::nullopt;
  }
  const Entry entry = std::move(*entry_);
  entry_.reset();
  return Write(entry, options);
}

std::string MessageStore::Write(const Entry& entry, const StoreOptions& options) {
  if (auto refusal = Refusal(options)) return *refusal;
  if (options.fault == StoreFault::Full) return CmsError(kMemoryFull);
  const auto free = std::find_if(places_.begin(), places_.end(), [](const auto& place) { return !place; });
  if (free == places_.end()) return CmsError(kMemoryFull);
  const int index = static_cast<int>(free - places_.begin()) + 1;
  const std::string text = options.fault == StoreFault::AltersText ? Shortened(entry.text) : entry.text;
  *free = StoredMessage{.index = index, .address = entry.address, .text = text};
  return "\r\n+CMGW: " + std::to_string(index) + "\r\n" + Ok();
}

std::string MessageStore::Read(int index, const StoreOptions& options) const {
  if (index == 0 || !places_[index - 1]) return Error();
  const StoredMessage& m = *places_[index - 1];
  const std::string details = options.detailedHeaders ? ",129,17,0,0,167,\"+491710760000\",145," + TextLength(m) : "";
  return "\r\n+CMGR: \"" + m.status + "\",\"" + m.address + "\"," + details + "\r\n" + m.text + "\r\n" + Ok();
}

std::string MessageStore::List(std::string_view status, const StoreOptions& options) const {
  std::string wanted(status);
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::string_view kStatuses[] = {"ALL", "REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
  if (std::find(std::begin(kStatuses), std::end(kStatuses), wanted) == std::end(kStatuses)) return Error();
  std::string listing;
  for (const auto& place : places_) {
    if (!place || (wanted != "ALL" && place->status != wanted)) continue;
    const std::string details = options.detailedHeaders ? ",129," + TextLength(*place) : "";
    listing += "\r\n+CMGL: " + std::to_string(place->index) + ",\"" + place->status + "\",\"" + place->address +
               "\",," + details + "\r\n" + place->text;
  }
  return listing.empty() ? Ok() : listing + "\r\n" + Ok();
}

std::vector<StoredMessage> MessageStore::Messages() const {
  std::vector<StoredMessage> messages;
  for (const auto& place : places_) {
    if (place) messages.push_back(*place);
  }
  return messages;
}

bool MessageStore::Put(const std::vector<StoredMessage>& messages) {
  for (const StoredMessage& m : messages) {
    if (m.index < 1 || m.index > kPlaces) return false;
  }
  for (const StoredMessage& m : messages) places_[m.index - 1] = m;
  return true;
}

}  // namespace sim
