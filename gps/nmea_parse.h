#pragma once
#include <cstddef>

#include "gps/gps_clock.h"
#include "gps/gps_status.h"

// Parsers of the three sentences the status panel shows. `line` points at the
// "$" of a sentence whose checksum was found good and `length` counts its
// characters up to the line feed, without it (so it normally ends in a carriage
// return). They read nothing beyond `length`.

namespace gps {

// Date and time (shown in local time), course, speed, and the position when
// all four position fields are given. Pauses 20 ms when the speed is above
// 0 km/h and a further 1000 ms above 100 km/h, before the status is changed.
void ParseRMC(SharedGpsStatus& gps, const char* line, std::size_t length, const GpsClock& clock);

// Fix, HDOP, PDOP, which known satellites are used, and the time to first fix
// at the first sentence that lists three known satellites.
void ParseGSA(SharedGpsStatus& gps, const char* line, std::size_t length, const GpsClock& clock);

// Satellites in view and up to four satellites of one message of the cycle.
void ParseGSV(SharedGpsStatus& gps, const char* line, std::size_t length);

}  // namespace gps
