#include "sim/nmea_capture.h"

#include <fstream>

namespace sim {

bool ReadNmeaCapture(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> read;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    read.push_back(line + "\r\n");
  }
  if (in.bad() || read.empty()) return false;
  *lines = std::move(read);
  return true;
}

}  // namespace sim
