#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/records_target.h"

// Options of qz380test. Without any the program is the plain interactive tool.
struct CommandLine {
  // --port PATH: listed at the top of the port list and selected, in the order
  // given (so the last one given ends up on top), as a found cable would be.
  std::vector<std::string> ports;
  // --port NAME=PATH: the port NAME opens PATH.
  std::vector<std::pair<std::string, std::string>> aliases;
  // --simulate: a simulated tracker, listed first and selected; COM1 is a
  // simulated label scanner.
  bool simulate = false;
  // --service-view: start in the service view, whatever was chosen last.
  bool serviceView = false;
  bool help = false;
  // --update-firmware PORT FILE: update without a window.
  std::optional<std::pair<std::string, std::string>> updateFirmware;
  // --decode-nmea FILE ("-" for standard input): print the tool's view of a capture.
  std::optional<std::string> decodeNmea;
  // --records FILE or postgresql://USER@HOST[:PORT]/DB: where unit records
  // go; without it the default file.
  records::RecordsTarget records;
  // --station NAME (default the host name) and --operator NAME, in each record.
  std::string station;
  std::string operatorName;
  // --records-export FILE.csv|FILE.json [--since DATE]: export without a
  // window; the date as a record time.
  std::optional<std::string> recordsExport;
  std::string sinceUtc;
  // --profile FILE: every configuration dialog opens with the profile's values.
  std::optional<std::string> profile;
  // --set-settings PORT FILE: a Set of the profile FILE without a window.
  std::optional<std::pair<std::string, std::string>> setSettings;

  bool IsHeadless() const { return help || updateFirmware || decodeNmea || recordsExport || setSettings; }
  // The profile file to read before the run, if any.
  const std::string* ProfileFile() const { return setSettings ? &setSettings->second : profile ? &*profile : nullptr; }
};

// Parses the arguments after the program name. False, with a message in
// *error, for an unknown option, a missing value or a clash of modes.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The text of --help: the usage forms, then every option of the table in
// app/usage.h with its text wrapped to 79 columns.
const char* UsageText();
