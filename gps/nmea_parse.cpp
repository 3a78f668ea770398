#include "gps/nmea_parse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/local_time.h"

namespace gps {

namespace {

// A field holds at most this many characters; the rest of a longer one is dropped.
constexpr std::size_t kMaxFieldLength = 47;
constexpr std::size_t kRmcSlots = 13;
constexpr std::size_t kGsaSlots = 19;
// A $GPGSV never needs more fields than 12 satellites' worth; later ones are
// counted but not kept.
constexpr std::size_t kGsvKeptFields = 4 + 4 * kSatelliteSlots;

// Sky view scale (its zenith is kSkyCentreX, kSkyCentreY). The angle constant
// is 3.14159 / 180, not the exact pi / 180; the panel's positions are defined
// with it (the horizon at azimuth 180 lies at y = 178, not 179).
constexpr double kRadiansPerDegree = 0.01745327777777778;
constexpr double kPixelsPerDegree = 0.7;

bool IsSeparator(char c) { return c == ',' || c == '*' || c == '\r'; }

// The decimal digits, the same in every locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The fields of one sentence, as views into its line.
template <std::size_t Kept>
class Fields {
 public:
  std::string_view operator[](std::size_t i) const {
    return i < kept_ ? std::string_view(fields_[i].start, fields_[i].length) : std::string_view();
  }
  // All fields cut, kept or not.
  std::size_t count() const { return count_; }

  void Add(std::string_view field) {
    if (kept_ < Kept) fields_[kept_++] = {field.data(), field.size()};
    ++count_;
  }

 private:
  // Left uninitialised beyond kept_: clearing the room for 52 fields took a
  // third of the time a $GPGSV's parsing took.
  struct Span {
    const char* start;
    std::size_t length;
  };
  Span fields_[Kept];
  std::size_t kept_ = 0;
  std::size_t count_ = 0;
};

// The field from `pos` up to the next separator (or the line's end), of which
// at most kMaxFieldLength characters are kept; leaves `pos` on the separator.
std::string_view CutField(const char* line, std::size_t length, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < length && !IsSeparator(line[pos])) ++pos;
  return std::string_view(line + start, std::min(pos - start, kMaxFieldLength));
}

// $GPRMC and $GPGSA: after each separator, splitting stops at a carriage
// return or "*", or when all slots are filled; so the checksum becomes one
// more field while slots remain.
template <std::size_t Slots>
Fields<Slots> SplitIntoSlots(const char* line, std::size_t length) {
  Fields<Slots> fields;
  std::size_t pos = 0;
  for (;;) {
    fields.Add(CutField(line, length, pos));
    if (pos >= length) break;
    ++pos;
    if (pos >= length || line[pos] == '\r' || line[pos] == '*' || fields.count() == Slots) break;
  }
  return fields;
}

// $GPGSV: splitting ends at the carriage return, so the checksum is always
// the last field.
Fields<kGsvKeptFields> SplitUntilCarriageReturn(const char* line, std::size_t length) {
  Fields<kGsvKeptFields> fields;
  std::size_t pos = 0;
  for (;;) {
    fields.Add(CutField(line, length, pos));
    if (pos >= length || line[pos++] == '\r') break;
  }
  return fields;
}

// Decimal integer conversion of the field from character `from` on: leading
// blanks, a sign, digits up to the first non-digit; 0 when there are none or
// the field is shorter. Saturates instead of overflowing.
std::int32_t ReadInt(std::string_view field, std::size_t from = 0) {
  std::size_t i = from;
  // A digit is white space in no locale, so the usual first digit needs no look-up.
  while (i < field.size() && !IsDigit(field[i]) && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::int64_t value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), std::int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

int Narrow(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Copies a text into a status field, cut to the field's width less one.
template <std::size_t N>
void SetText(char (&field)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = '\0';
}

// A short text put together from literals and numbers, as printf would
// write them, without going through printf's format interpreter.
class ShortText {
 public:
  ShortText& operator<<(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof text_ - size_);
    std::copy_n(text.data(), n, text_ + size_);
    size_ += n;
    return *this;
  }
  ShortText& operator<<(std::int64_t value) { return Padded(value, 1); }

  // "%.Nd": at least `digits` digits, zero-padded, behind the sign.
  ShortText& Padded(std::int64_t value, std::size_t digits) {
    char number[24];
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    const std::size_t n = std::to_chars(number, number + sizeof number, magnitude).ptr - number;
    if (value < 0) *this << "-";
    for (std::size_t i = n; i < digits; ++i) *this << "0";
    return *this << std::string_view(number, n);
  }

  std::string_view view() const { return std::string_view(text_, size_); }

 private:
  char text_[64];
  std::size_t size_ = 0;
};

struct DateAndTime {
  ShortText date;
  ShortText time;
};

// Local date and time texts of the RMC date ddmmyy and time hhmmss.sss, or
// nothing when either field is empty or they form no valid date.
std::optional<DateAndTime> LocalDateAndTime(std::string_view date, std::string_view time) {
  if (date.empty() || time.empty()) return std::nullopt;
  const std::int64_t a = ReadInt(date), b = ReadInt(date, 2), c = ReadInt(date, 4);
  const std::int64_t h = ReadInt(time), m = ReadInt(time, 2), s = ReadInt(time, 4);
  platform::CalendarTime utc;
  utc.year = Narrow(2000 + c);
  utc.month = Narrow((b - c) / 100);
  utc.day = Narrow((a - b) / 10000);
  utc.hour = Narrow((h - m) / 10000);
  utc.minute = Narrow((m - s) / 100);
  utc.second = Narrow(s);
  utc.milliseconds = 0;
  platform::CalendarTime local;
  if (!platform::UtcToLocalWithCurrentOffset(utc, &local)) return std::nullopt;
  DateAndTime texts;
  texts.date.Padded(local.year, 4) << "/";
  texts.date.Padded(local.month, 2) << "/";
  texts.date.Padded(local.day, 2);
  texts.time.Padded(local.hour, 2) << ":";
  texts.time.Padded(local.minute, 2) << ":";
  texts.time.Padded(local.second, 2);
  return texts;
}

// ddmm.ffff (degreeDigits 2) or dddmm.ffff (3) as dd`mm.ffff'.
ShortText PositionText(std::string_view field, std::size_t degreeDigits) {
  const std::int64_t whole = ReadInt(field);
  const std::int64_t minutes = ReadInt(field, degreeDigits);
  const std::int64_t fraction = ReadInt(field, degreeDigits + 3);
  const std::int64_t degrees = (whole - minutes) / 100;
  ShortText text;
  text.Padded(degrees, degreeDigits) << "`";
  text.Padded(minutes, 2) << ".";
  text.Padded(fraction, 4) << "'";
  return text;
}

}  // namespace

void ParseRMC(SharedGpsStatus& gps, const char* line, std::size_t length, const GpsClock& clock) {
  const auto f = SplitIntoSlots<kRmcSlots>(line, length);
  const auto dateAndTime = LocalDateAndTime(f[9], f[1]);
  const std::string_view course = f[8].empty() ? "0" : f[8];

  std::int64_t kmh = 0;
  if (!f[7].empty()) {
    kmh = static_cast<std::int64_t>(ReadInt(f[7]) * 1.852);
    if (kmh > 0) clock.Pause(20);
    if (kmh > 100) clock.Pause(1000);
  }
  ShortText speed;
  speed << kmh << " Km/hr";

  const bool hasPosition = !f[3].empty() && !f[4].empty() && !f[5].empty() && !f[6].empty();
  const ShortText lat = hasPosition ? PositionText(f[3], 2) : ShortText();
  const ShortText lon = hasPosition ? PositionText(f[5], 3) : ShortText();

  gps.Update([&](GPS_STATUS& s) {
    if (dateAndTime) {
      SetText(s.dateText, dateAndTime->date.view());
      SetText(s.timeText, dateAndTime->time.view());
    }
    SetText(s.courseText, course);
    SetText(s.speedText, speed.view());
    if (!hasPosition) return;
    SetText(s.latHemisphere, f[4]);
    SetText(s.lonHemisphere, f[6]);
    SetText(s.latText, lat.view());
    SetText(s.lonText, lon.view());
    s.rmcValid = true;
  });
}

void ParseGSA(SharedGpsStatus& gps, const char* line, std::size_t length, const GpsClock& clock) {
  const auto f = SplitIntoSlots<kGsaSlots>(line, length);
  const char fix = f[2].empty() ? '\0' : f[2][0];
  gps.Update([&](GPS_STATUS& s) {
    SetText(s.fixText, fix == '2' ? "2D" : fix == '3' ? "3D" : "No Fix");
    for (SATELLITE_SLOT& slot : s.sats) slot.used = false;
    const int known = std::clamp(s.satsInView, 0, kSatelliteSlots);
    int matches = 0;
    for (std::size_t i = 3; i <= 14; ++i) {
      if (f[i].empty()) continue;
      for (int k = 0; k < known; ++k) {
        if (f[i] != s.sats[k].prn) continue;
        s.sats[k].used = true;
        if (++matches >= 3 && !s.ttffKnown) {
          s.ttffKnown = true;
          const std::uint32_t elapsed = clock.tick() - s.firstSentenceTick;
          ShortText ttff;
          ttff << static_cast<int>(elapsed / 1000) << " Sec";
          SetText(s.ttffText, ttff.view());
        }
        break;
      }
    }
    SetText(s.hdopText, f[16]);
    SetText(s.pdopText, f[15]);
    s.gsaValid = true;
  });
}

void ParseGSV(SharedGpsStatus& gps, const char* line, std::size_t length) {
  const auto f = SplitUntilCarriageReturn(line, length);
  const std::size_t beforeChecksum = f.count() - 1;
  const std::size_t satellites = (beforeChecksum + 3) / 4 - 1;  // F = 4 + 4n for a well-formed message
  const std::int32_t inView = ReadInt(f[3]);
  const std::int32_t message = ReadInt(f[2]);

  gps.Update([&](GPS_STATUS& s) {
    s.satsInView = inView;
    if (message == 1) {
      for (SATELLITE_SLOT& slot : s.sats) slot.prn[0] = '\0';
    }
    // Message numbers outside 1..3 have no slots; an empty elevation or azimuth counts as 0.
    for (std::size_t k = 0; message >= 1 && message <= 3 && k < satellites; ++k) {
      const std::size_t index = static_cast<std::size_t>(message - 1) * 4 + k;
      if (index >= kSatelliteSlots) break;
      SATELLITE_SLOT& slot = s.sats[index];
      const std::size_t first = 4 + 4 * k;
      SetText(slot.prn, f[first]);
      slot.snr = f[first + 3].empty() ? 0 : ReadInt(f[first + 3]);
      const std::int64_t elevation = ReadInt(f[first + 1]);
      const std::int64_t azimuth = ReadInt(f[first + 2]);
      const double angle = static_cast<double>(azimuth - 90) * kRadiansPerDegree;
      const double radius = static_cast<double>(90 - elevation) * kPixelsPerDegree;
      slot.x = static_cast<std::int32_t>(kSkyCentreX + radius * std::cos(angle));
      slot.y = static_cast<std::int32_t>(kSkyCentreY + radius * std::sin(angle));
    }
    s.gsvValid = true;
  });
}

}  // namespace gps
