#include "app/command_line.h"

const char* UsageText() {
  return "usage: qz380test [--port PATH | --port NAME=PATH]... [--simulate] [--service-view]\n"
         "       qz380test --update-firmware PORT FILE\n"
         "       qz380test --decode-nmea FILE\n"
         "\n"
         "  --port PATH                list PATH at the top of the port list and select it\n"
         "                             (repeatable; the last one given ends up on top)\n"
         "  --port NAME=PATH           make the port NAME open PATH (for example COM1=/dev/ttyUSB1)\n"
         "  --simulate                 add a simulated tracker, listed first and selected, and\n"
         "                             make COM1 a simulated IMEI label scanner\n"
         "  --service-view             start in the service view (the context menu switches it\n"
         "                             and remembers the choice)\n"
         "  --update-firmware PORT FILE\n"
         "                             send FILE to the tracker on PORT without a window;\n"
         "                             exit code 0 when the update succeeded, 1 when not\n"
         "  --decode-nmea FILE         print, as JSON lines, the GPS status the tool reads from\n"
         "                             an NMEA capture (FILE - reads standard input)\n"
         "  --help                     show this text\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  CommandLine cl;
  auto needs = [&](std::size_t i, std::size_t count, const std::string& option) {
    if (i + count < args.size()) return true;
    *error = option + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values");
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--port") {
      if (!needs(i, 1, a)) return false;
      const std::string& value = args[++i];
      const std::size_t eq = value.find('=');
      // NAME=PATH unless the '=' is part of a path (a name holds no '/').
      if (eq != std::string::npos && value.substr(0, eq).find('/') == std::string::npos) {
        if (eq == 0 || eq + 1 == value.size()) {
          *error = "--port NAME=PATH needs both a name and a path: " + value;
          return false;
        }
        cl.aliases.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      } else if (value.empty()) {
        *error = "--port needs a non-empty path";
        return false;
      } else {
        cl.ports.push_back(value);
      }
    } else if (a == "--simulate") {
      cl.simulate = true;
    } else if (a == "--service-view") {
      cl.serviceView = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--update-firmware") {
      if (!needs(i, 2, a)) return false;
      cl.updateFirmware.emplace(args[i + 1], args[i + 2]);
      i += 2;
    } else if (a == "--decode-nmea") {
      if (!needs(i, 1, a)) return false;
      cl.decodeNmea = args[++i];
    } else {
      *error = "unknown option: " + a;
      return false;
    }
  }
  if (cl.updateFirmware && cl.decodeNmea) {
    *error = "--update-firmware and --decode-nmea cannot be combined";
    return false;
  }
  *out = std::move(cl);
  return true;
}
