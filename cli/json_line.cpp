/*
 * Builds one JSON object as a growing string. Each member method has Name write the comma, the
 * quoted name and the colon, then appends its value and returns the object, so calls chain.
 * Strings pass through Escape, names included; Latin1 converts its bytes to UTF-8 before that. The
 * closing brace comes only with Line.
 */
#include "cli/json_line.h"

#include <cstdio>

namespace cli {

namespace {

// Appends the UTF-8 text as a JSON string's inside.
void Escape(std::string* out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative; without
        // the cast they would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          *out += escaped;
        } else {
          *out += c;
        }
    }
  }
}

}  // namespace

void JsonLine::Name(std::string_view name) {
  // A body of one character is just the opening brace, so the first member gets no comma.
  if (body_.size() > 1) body_ += ',';
  body_ += '"';
  Escape(&body_, name);
  body_ += "\":";
}

JsonLine& JsonLine::Text(std::string_view name, std::string_view utf8) {
  Name(name);
  body_ += '"';
  Escape(&body_, utf8);
  body_ += '"';
  return *this;
}

std::string Utf8OfLatin1(std::string_view bytes) {
  std::string utf8;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // The byte's top two bits go into the lead byte, the low six into the second: 0xE9 becomes
      // 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

JsonLine& JsonLine::Latin1(std::string_view name, std::string_view bytes) { return Text(name, Utf8OfLatin1(bytes)); }

JsonLine& JsonLine::Number(std::string_view name, std::int64_t value) {
  Name(name);
  body_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Tenths(std::string_view name, double value) {
  Name(name);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  body_ += text;
  return *this;
}

JsonLine& JsonLine::Flag(std::string_view name, bool value) {
  Name(name);
  body_ += value ? "true" : "false";
  return *this;
}

}  // namespace cli
