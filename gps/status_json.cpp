#include "gps/status_json.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace gps {

namespace {

// Printable ASCII other than the quote and the backslash stands in a JSON
// string as it is; every other byte, the NUL that ends a text included, does not.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

bool IsPlain(char c) { return kPlain[static_cast<unsigned char>(c)]; }

// The longest JSON form of one byte of text: \u00XX.
constexpr std::size_t kLongestEscape = 6;

}  // namespace

std::string_view StatusJsonWriter::Line(std::string_view sentence, const GPS_STATUS& s) {
  end_ = buffer_.data() + buffer_.size();
  char* out = buffer_.data();
  out = Put(out, "{\"sentence\":");
  out = PutText(out, sentence);
  out = Put(out, ",\"dateText\":");
  out = PutText(out, s.dateText);
  out = Put(out, ",\"timeText\":");
  out = PutText(out, s.timeText);
  out = Put(out, ",\"courseText\":");
  out = PutText(out, s.courseText);
  out = Put(out, ",\"speedText\":");
  out = PutText(out, s.speedText);
  out = Put(out, ",\"fixText\":");
  out = PutText(out, s.fixText);
  out = Put(out, ",\"hdopText\":");
  out = PutText(out, s.hdopText);
  out = Put(out, ",\"pdopText\":");
  out = PutText(out, s.pdopText);
  out = Put(out, ",\"latHemisphere\":");
  out = PutText(out, s.latHemisphere);
  out = Put(out, ",\"latText\":");
  out = PutText(out, s.latText);
  out = Put(out, ",\"lonHemisphere\":");
  out = PutText(out, s.lonHemisphere);
  out = Put(out, ",\"lonText\":");
  out = PutText(out, s.lonText);
  out = Put(out, ",\"satsInView\":");
  out = PutNumber(out, s.satsInView);
  out = Put(out, ",\"ttffText\":");
  out = PutText(out, s.ttffText);
  out = Put(out, ",\"firstSentenceTick\":");
  out = PutNumber(out, s.firstSentenceTick);
  out = Put(out, ",\"ttffKnown\":");
  out = PutFlag(out, s.ttffKnown);
  out = Put(out, ",\"rmcValid\":");
  out = PutFlag(out, s.rmcValid);
  out = Put(out, ",\"gsaValid\":");
  out = PutFlag(out, s.gsaValid);
  out = Put(out, ",\"gsvValid\":");
  out = PutFlag(out, s.gsvValid);
  out = Put(out, ",\"sats\":[");
  for (int i = 0; i < kSatelliteSlots; ++i) {
    const SATELLITE_SLOT& slot = s.sats[i];
    out = i == 0 ? Put(out, "{\"prn\":") : Put(out, ",{\"prn\":");
    out = PutText(out, slot.prn);
    out = Put(out, ",\"used\":");
    out = PutFlag(out, slot.used);
    out = Put(out, ",\"snr\":");
    out = PutNumber(out, slot.snr);
    out = Put(out, ",\"x\":");
    out = PutNumber(out, slot.x);
    out = Put(out, ",\"y\":");
    out = PutNumber(out, slot.y);
    out = Put(out, "}");
  }
  out = Put(out, "]}\n");
  return std::string_view(buffer_.data(), out - buffer_.data());
}

inline char* StatusJsonWriter::Room(char* out, std::size_t n) {
  return static_cast<std::size_t>(end_ - out) >= n ? out : Grow(out, n);
}

char* StatusJsonWriter::Grow(char* out, std::size_t n) {
  const std::size_t used = out - buffer_.data();
  buffer_.resize(2 * (used + n));
  end_ = buffer_.data() + buffer_.size();
  return buffer_.data() + used;
}

// Keys and punctuation: the length is known when compiled, so the copy is a
// few moves.
template <std::size_t N>
char* StatusJsonWriter::Put(char* out, const char (&literal)[N]) {
  out = Room(out, N - 1);
  std::memcpy(out, literal, N - 1);
  return out + N - 1;
}

// A text of the status, up to the NUL that ends it within its field. Usually
// every character is plain: then the whole field is copied in one move of
// known length and the line goes on behind the text.
template <std::size_t N>
inline char* StatusJsonWriter::PutText(char* out, const char (&field)[N]) {
  out = Room(out, 2 + kLongestEscape * N);
  std::size_t n = 0;
  while (n < N && IsPlain(field[n])) ++n;
  if (n < N && field[n] != '\0') return PutText(out, std::string_view(field, strnlen(field, N)));
  out[0] = '"';
  std::memcpy(out + 1, field, N);
  out[1 + n] = '"';
  return out + 2 + n;
}

// Quoted, runs of plain characters copied at once, the rest as escapes:
// control characters, and bytes that are no UTF-8 on their own, as the code
// point of the byte. The text ends at its first NUL.
char* StatusJsonWriter::PutText(char* out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  text = text.substr(0, text.find('\0'));
  out = Room(out, 2 + kLongestEscape * text.size());
  *out++ = '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* run = p;
    while (p != end && IsPlain(*p)) ++p;
    std::memcpy(out, run, p - run);
    out += p - run;
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p++);
    *out++ = '\\';
    if (c == '"' || c == '\\') {
      *out++ = static_cast<char>(c);
    } else {
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

// The decimal digits of 0 to 999, with their count in the fourth byte.
constexpr auto kSmallNumbers = [] {
  std::array<std::array<char, 4>, 1000> numbers{};
  for (int i = 0; i < 1000; ++i) {
    const int count = i < 10 ? 1 : i < 100 ? 2 : 3;
    for (int d = count - 1, rest = i; d >= 0; --d, rest /= 10) numbers[i][d] = static_cast<char>('0' + rest % 10);
    numbers[i][3] = static_cast<char>(count);
  }
  return numbers;
}();

// Satellite numbers, signal levels and sky positions are nearly always below
// 1000: those are four bytes copied from a table, the bytes past the digits
// lying beyond the end returned.
template <typename Integer>
inline char* StatusJsonWriter::PutNumber(char* out, Integer value) {
  constexpr std::size_t kLongest = std::numeric_limits<Integer>::digits10 + 2;  // sign and digits
  out = Room(out, kLongest);
  if (value >= 0 && value < 1000) {
    const auto& small = kSmallNumbers[value];
    std::memcpy(out, small.data(), small.size());
    return out + small[3];
  }
  return std::to_chars(out, out + kLongest, value).ptr;
}

// "true" or "false" without a branch: five characters are copied either way,
// and the fifth after "true" (its NUL) lies beyond the end returned.
char* StatusJsonWriter::PutFlag(char* out, bool value) {
  out = Room(out, 5);
  std::memcpy(out, value ? "true" : "false", 5);
  return out + 5 - value;
}

}  // namespace gps
