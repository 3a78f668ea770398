// The command line and the port names it gives: the arguments (the input cut
// at NUL bytes) either parse into options that keep every value given, or are
// refused with a message; each port name then maps to a device path, through
// the aliases given first, and a name longer than 59 characters to none.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "platform/port_names.h"
#include "serial/com_port.h"
#include "tests/fuzz/support/require.h"

namespace {

std::vector<std::string> Arguments(std::string_view bytes) {
  std::vector<std::string> args;
  for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1))
    args.emplace_back(bytes.substr(0, end));
  if (!bytes.empty()) args.emplace_back(bytes);
  return args;
}

// The options that take values, and how many.
const std::map<std::string, std::size_t> kValueCounts = {
    {"--port", 1},     {"--update-firmware", 2}, {"--set-settings", 2},    {"--profile", 1}, {"--decode-nmea", 1},
    {"--records", 1},  {"--station", 1},         {"--operator", 1},        {"--records-export", 1},
    {"--since", 1},    {"--line-station", 1},    {"--check", 1},           {"--unit", 1},    {"--recipe", 1},
    {"--slot", 1},     {"--recipe-sha256", 1},   {"--label", 1},
};

// Every value given after --port is kept, as a port to list or as an alias.
bool KeepsEveryPort(const std::vector<std::string>& args, const cli::CommandLine& cl) {
  std::size_t given = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto values = kValueCounts.find(args[i]);
    if (values == kValueCounts.end()) continue;
    if (args[i] == "--port") ++given;
    i += values->second;
  }
  return cl.ports.size() + cl.aliases.size() == given;
}

void CheckPortName(const std::string& name, const std::map<std::string, std::string>& aliases) {
  const std::optional<std::string> path = platform::DevicePathForPort(name);
  if (name.size() > platform::kMaxPortNameLength) {
    Require(!path, "a name longer than 59 characters opens nothing");
    return;
  }
  Require(path.has_value(), "a name of at most 59 characters maps to a path");
  if (auto alias = aliases.find(name); alias != aliases.end()) {
    Require(*path == alias->second, "an alias comes first, and the last one given for a name counts");
  } else {
    Require(!path->empty() && path->front() == '/', "a port name maps to an absolute path");
  }
  Require(serial::PortNameFromSelection(name + ":") == serial::PortNameFromSelection(name), "the list's ':' is not part of a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
  cli::CommandLine cl;
  std::string error;
  if (!cli::ParseCommandLine(args, &cl, &error)) {
    Require(!error.empty(), "a refused command line says why");
    return 0;
  }
  Require(KeepsEveryPort(args, cl), "every --port value is kept");
  const int modes = (cl.updateFirmware ? 1 : 0) + (cl.setSettings ? 1 : 0) + (cl.decodeNmea ? 1 : 0) +
                    (cl.recordsExport ? 1 : 0) + (cl.check ? 1 : 0) + (cl.unit ? 1 : 0);
  Require(modes <= 1, "an update, a headless Set, a decoding, an export, a check and a unit never run together");
  Require(!(cl.profile && cl.IsHeadless()), "a profile for the window only goes with the window");
  for (const std::string& port : cl.ports) Require(!port.empty(), "a listed port has a name");
  std::map<std::string, std::string> aliases;
  for (const auto& [name, path] : cl.aliases) {
    Require(!name.empty() && !path.empty() && name.find('/') == std::string::npos,
            "an alias has a name without '/' and a path");
    platform::SetPortAlias(name, path);
    aliases[name] = path;
  }
  for (const std::string& arg : args) CheckPortName(arg, aliases);
  for (const auto& [name, path] : cl.aliases) CheckPortName(name, aliases);
  if (cl.updateFirmware) CheckPortName(cl.updateFirmware->first, aliases);
  if (cl.setSettings) CheckPortName(cl.setSettings->first, aliases);
  platform::ClearPortAliases();
  return 0;
}
