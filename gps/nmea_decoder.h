#pragma once

// Feeds an NMEA capture (path, or "-" for standard input) through the tool's
// line dispatch and parsers and prints the GPS status as JSON lines. Returns
// the exit code: 0, or 1 when the file cannot be read.
int RunNmeaDecoder(const char* path);
