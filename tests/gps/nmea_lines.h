#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/time_zone.h"

// "$body*hh\r": a sentence as the parsers get it, up to its line feed.
inline std::string Checksummed(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r", sum);
  return "$" + std::string(body) + tail;
}

