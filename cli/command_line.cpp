#include "cli/command_line.h"

#include <algorithm>
#include <cctype>

#include "platform/port_paths.h"

namespace cli {

namespace {

// FILE.csv or FILE.json, in any case.
bool IsExportFile(const std::string& path) {
  auto endsWith = [&](const std::string& end) {
    return path.size() >= end.size() && std::equal(end.begin(), end.end(), path.end() - end.size(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(b)) == a;
           });
  };
  return endsWith(".csv") || endsWith(".json");
}

}  // namespace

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
      // NAME=PATH unless the '=' is part of a path (a name holds no path separator).
      if (eq != std::string::npos && !platform::HasPathSeparator(value.substr(0, eq))) {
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
      // A count may follow: the line station's simulated trackers.
      if (i + 1 < args.size() && !args[i + 1].empty() &&
          args[i + 1].find_first_not_of("0123456789") == std::string::npos) {
        cl.simulated = args[i + 1].size() <= 2 ? std::stoi(args[++i]) : 0;
        if (cl.simulated < 1 || cl.simulated > 16) {
          *error = "--simulate N takes 1 to 16 trackers";
          return false;
        }
      }
    } else if (a == "--line-station") {
      if (!needs(i, 1, a)) return false;
      cl.lineStation = args[++i];
    } else if (a == "--service-view") {
      cl.serviceView = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--update-firmware") {
      if (!needs(i, 2, a)) return false;
      cl.updateFirmware.emplace(args[i + 1], args[i + 2]);
      i += 2;
    } else if (a == "--set-settings") {
      if (!needs(i, 2, a)) return false;
      cl.setSettings.emplace(args[i + 1], args[i + 2]);
      i += 2;
    } else if (a == "--profile") {
      if (!needs(i, 1, a)) return false;
      cl.profile = args[++i];
    } else if (a == "--decode-nmea") {
      if (!needs(i, 1, a)) return false;
      cl.decodeNmea = args[++i];
    } else if (a == "--records") {
      if (!needs(i, 1, a)) return false;
      cl.records = args[++i];
    } else if (a == "--station" || a == "--operator") {
      if (!needs(i, 1, a)) return false;
      (a == "--station" ? cl.station : cl.operatorName) = args[++i];
    } else if (a == "--records-export") {
      if (!needs(i, 1, a)) return false;
      cl.recordsExport = args[++i];
      if (!IsExportFile(*cl.recordsExport)) {
        *error = "--records-export needs a file ending in .csv or .json: " + *cl.recordsExport;
        return false;
      }
    } else if (a == "--check") {
      if (!needs(i, 1, a)) return false;
      cl.check = args[++i];
    } else if (a == "--unit" || a == "--recipe" || a == "--slot" || a == "--recipe-sha256") {
      if (!needs(i, 1, a)) return false;
      (a == "--unit" ? cl.unit : a == "--recipe" ? cl.recipe : a == "--slot" ? cl.slot : cl.recipeSha256) = args[++i];
    } else if (a == "--label") {
      if (!needs(i, 1, a)) return false;
      cl.label = args[++i];
    } else if (a == "--json") {
      cl.json = true;
    } else if (a == "--record-as-json") {
      cl.recordAsJson = true;
    } else if (a == "--since") {
      if (!needs(i, 1, a)) return false;
      cl.since = args[++i];
    } else {
      *error = "unknown option: " + a;
      return false;
    }
  }
  const int modes = (cl.updateFirmware ? 1 : 0) + (cl.setSettings ? 1 : 0) + (cl.decodeNmea ? 1 : 0) +
                    (cl.recordsExport ? 1 : 0) + (cl.check ? 1 : 0) + (cl.unit ? 1 : 0);
  if (modes > 1) {
    *error = "--update-firmware, --set-settings, --check, --unit, --decode-nmea and --records-export cannot be combined";
    return false;
  }
  if ((cl.label || cl.json) && !cl.check && !cl.unit) {
    *error = std::string(cl.label ? "--label" : "--json") + " goes with --check or --unit";
    return false;
  }
  if (cl.simulated > 0 && !cl.lineStation) {
    *error = "--simulate N goes with --line-station (the window simulates one tracker)";
    return false;
  }
  if (cl.lineStation && (cl.IsHeadless() || cl.serviceView || cl.profile || !cl.ports.empty())) {
    *error = "--line-station takes only the records' options and --simulate N";
    return false;
  }
  if (cl.recordAsJson && !(cl.unit && cl.json)) {
    *error = "--record-as-json goes with --unit and --json";
    return false;
  }
  if (cl.unit.has_value() != cl.recipe.has_value() || ((cl.slot || cl.recipeSha256) && !cl.unit)) {
    *error = cl.unit     ? "--unit needs --recipe FILE"
             : cl.recipe ? "--recipe goes with --unit"
                         : std::string(cl.slot ? "--slot" : "--recipe-sha256") + " goes with --unit";
    return false;
  }
  if (cl.profile && cl.IsHeadless()) {
    *error = "--profile goes with the window (--set-settings takes the profile itself)";
    return false;
  }
  if (cl.since && !cl.recordsExport) {
    *error = "--since goes with --records-export";
    return false;
  }
  *out = std::move(cl);
  return true;
}

}  // namespace cli
