#include <cctype>
#include <tuple>

#include "platform/usb_serial_devices.h"

namespace platform {
namespace {

// "ttyUSB10" as ("ttyUSB", 10, ""), so that numbers compare as numbers.
std::tuple<std::string, unsigned long, std::string> Order(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  const std::string number = name.substr(digits);
  if (number.empty() || number.size() > 9) return {name, 0, name};
  return {name.substr(0, digits), std::stoul(number), name};
}

}  // namespace

bool PortNameBefore(const std::string& a, const std::string& b) { return Order(a) < Order(b); }

}  // namespace platform
