#include "app/command_line.h"

#include "records/record_export.h"
#include "records/recorder.h"
#include "records/utc_time.h"

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  CommandLine cl;
  records::ParseRecordsTarget("", &cl.records, error);
  std::optional<std::string> since;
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
      if (!needs(i, 1, a) || !records::ParseRecordsTarget(args[++i], &cl.records, error)) return false;
    } else if (a == "--station" || a == "--operator") {
      if (!needs(i, 1, a)) return false;
      (a == "--station" ? cl.station : cl.operatorName) = args[++i];
    } else if (a == "--records-export") {
      if (!needs(i, 1, a)) return false;
      cl.recordsExport = args[++i];
      if (!records::ExportFormatOf(*cl.recordsExport)) {
        *error = "--records-export needs a file ending in .csv or .json: " + *cl.recordsExport;
        return false;
      }
    } else if (a == "--since") {
      if (!needs(i, 1, a)) return false;
      since = args[++i];
    } else {
      *error = "unknown option: " + a;
      return false;
    }
  }
  const int modes =
      (cl.updateFirmware ? 1 : 0) + (cl.setSettings ? 1 : 0) + (cl.decodeNmea ? 1 : 0) + (cl.recordsExport ? 1 : 0);
  if (modes > 1) {
    *error = "--update-firmware, --set-settings, --decode-nmea and --records-export cannot be combined";
    return false;
  }
  if (cl.profile && cl.IsHeadless()) {
    *error = "--profile goes with the window (--set-settings takes the profile itself)";
    return false;
  }
  if (since && !cl.recordsExport) {
    *error = "--since goes with --records-export";
    return false;
  }
  if (since) {
    const std::optional<std::string> utc = records::UtcFromUserTime(*since);
    if (!utc) {
      *error = "--since needs a date such as 2026-12-01 or 2026-12-01T10:00: " + *since;
      return false;
    }
    cl.sinceUtc = *utc;
  }
  if (cl.station.empty()) cl.station = records::HostStationName();
  *out = std::move(cl);
  return true;
}
