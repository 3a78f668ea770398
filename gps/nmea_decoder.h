#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "gps/gps_status.h"

namespace gps {

// Feeds an NMEA capture (path, or "-" for standard input) through the tool's
// line dispatch and parsers and prints the GPS status as JSON lines. Returns
// the exit code: 0, or 1 when the file cannot be read or standard output
// cannot be written (a full disk, a closed pipe), with a message on standard error.
int RunNmeaDecoder(const char* path);

// The same between two streams. A line feed without a carriage return before
// it becomes CR LF, and a last line without a line end is completed, so that
// the capture is dispatched as the tracker's own stream would be. False when
// reading or writing fails (std::ferror tells which); reading stops at the
// first failed write.
bool DecodeNmeaStream(std::FILE* in, std::FILE* out);

}  // namespace gps
