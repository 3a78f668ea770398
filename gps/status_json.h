#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "gps/gps_status.h"

namespace gps {

// Writes the GPS status as one JSON line: "sentence", every field of the
// status under its own name, then "sats". One buffer serves every line; it
// grows to the longest line seen and keeps that size.
class StatusJsonWriter {
 public:
  // The line, ending in a line feed; valid until the next call.
  std::string_view Line(std::string_view sentence, const GPS_STATUS& status);

 private:
  // Each Put writes at `out`, within room it makes, and returns the end of what
  // it wrote. A plain pointer in and out stays in a register from one to the next.
  char* Room(char* out, std::size_t n);
  char* Grow(char* out, std::size_t n);
  template <std::size_t N>
  char* Put(char* out, const char (&literal)[N]);
  template <std::size_t N>
  char* PutText(char* out, const char (&field)[N]);
  char* PutText(char* out, std::string_view text);
  template <typename Integer>
  char* PutNumber(char* out, Integer value);
  char* PutFlag(char* out, bool value);

  std::string buffer_;
  char* end_ = nullptr;  // of the buffer's room, set as each line begins
};

}  // namespace gps
