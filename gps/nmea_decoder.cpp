#include "gps/nmea_decoder.h"

#include <cstdio>

int RunNmeaDecoder(const char*) {
  std::fprintf(stderr, "qz380test: the NMEA decoder is not built yet\n");
  return 1;
}
