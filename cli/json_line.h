#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// Bytes that are Latin-1 characters (the tracker's texts) in UTF-8.
std::string Utf8OfLatin1(std::string_view bytes);

// One JSON object on one line, built a member at a time: texts in UTF-8 with
// what JSON must escape escaped. Texts from the tracker are bytes, each a
// Latin-1 character, as the window shows them.
class JsonLine {
 public:
  JsonLine& Text(std::string_view name, std::string_view utf8);
  JsonLine& Latin1(std::string_view name, std::string_view bytes);
  JsonLine& Number(std::string_view name, std::int64_t value);
  // With one decimal: seconds measured.
  JsonLine& Tenths(std::string_view name, double value);
  JsonLine& Flag(std::string_view name, bool value);
  // The object and its line feed.
  std::string Line() const { return body_ + "}\n"; }

 private:
  void Name(std::string_view name);
  std::string body_ = "{";
};

}  // namespace cli
