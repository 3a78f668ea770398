#pragma once
#include <string>
#include <vector>

namespace sim {

// Reads an NMEA capture for the simulated receiver to play: every line that
// is not empty and not a "#" comment, each ending in CR LF (a lone line feed
// of the file becomes CR LF). False when the file cannot be read or holds no
// such line.
bool ReadNmeaCapture(const std::string& path, std::vector<std::string>* lines);

}  // namespace sim
