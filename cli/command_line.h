#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// Options of qz380test. Without any the program is the plain interactive tool.
struct CommandLine {
  // --port PATH: listed at the top of the port list and selected, in the order
  // given (so the last one given ends up on top), as a found cable would be.
  std::vector<std::string> ports;
  // --port NAME=PATH: the port NAME opens PATH.
  std::vector<std::pair<std::string, std::string>> aliases;
  // --simulate: a simulated tracker, listed first and selected; COM1 is a
  // simulated label scanner. With --line-station, --simulate N: N simulated
  // trackers (1 to 16) where the station looks for cables.
  bool simulate = false;
  int simulated = 0;
  // --line-station RECIPE: the line station's window of slots.
  std::optional<std::string> lineStation;
  // --service-view: start in the service view, whatever was chosen last.
  bool serviceView = false;
  bool help = false;
  // --update-firmware PORT FILE: update without a window.
  std::optional<std::pair<std::string, std::string>> updateFirmware;
  // --decode-nmea FILE ("-" for standard input): print the tool's view of a capture.
  std::optional<std::string> decodeNmea;
  // The options of the unit records, as given; the records read and check
  // their values (app/records_options.h). --records FILE or
  // postgresql://USER@HOST[:PORT]/DB: where unit records go; --station NAME
  // (default the host name) and --operator NAME, in each record.
  std::optional<std::string> records;
  std::optional<std::string> station;
  std::optional<std::string> operatorName;
  // --records-export FILE.csv|FILE.json [--since DATE]: export without a window.
  std::optional<std::string> recordsExport;
  std::optional<std::string> since;
  // --profile FILE: every configuration dialog opens with the profile's values.
  std::optional<std::string> profile;
  // --set-settings PORT FILE: a Set of the profile FILE without a window.
  std::optional<std::pair<std::string, std::string>> setSettings;
  // --check PORT [--label TEXT] [--json]: a device session without a window,
  // from the device check to the IMEI and its comparison with the label.
  std::optional<std::string> check;
  // --unit PORT --recipe FILE [--label TEXT] [--json] [--slot NAME]: one unit
  // through a line station's recipe without a window.
  std::optional<std::string> unit;
  std::optional<std::string> recipe;
  std::optional<std::string> slot;
  // --recipe-sha256 HEX, with --unit: the recipe's SHA-256 when the line
  // station read it; a recipe changed since then is refused.
  std::optional<std::string> recipeSha256;
  std::optional<std::string> label;  // with --check or --unit
  bool json = false;                 // with --check or --unit
  // --record-as-json, with --unit --json: the unit's record is printed as a
  // JSON line for the line station that keeps it, not kept.
  bool recordAsJson = false;

  bool IsHeadless() const {
    return help || updateFirmware || decodeNmea || recordsExport || setSettings || check || unit;
  }
  // The profile file to read before the run, if any.
  const std::string* ProfileFile() const { return setSettings ? &setSettings->second : profile ? &*profile : nullptr; }
};

// Parses the arguments after the program name. False, with a message in
// *error, for an unknown option, a missing value or a clash of modes.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The text of --help: the usage forms, then every option of the table in
// cli/usage.h with its text wrapped to 79 columns.
const char* UsageText();

}  // namespace cli
