#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/headless_records.h"
#include "settings/settings_profile.h"

namespace cli {

// The unit records of a build that keeps them (one with Qt SQL).
class IProgramRecords {
 public:
  virtual ~IProgramRecords() = default;
  // Reads the records' options of the run; false, with the reason, for a value refused.
  virtual bool ReadOptions(const CommandLine& options, std::string* error) = 0;
  // The records of an update or a Set without a window.
  virtual std::unique_ptr<IHeadlessRecords> ForRun() = 0;
  // The same, each record printed as a JSON line (event "record") for the
  // line station that keeps it, rather than kept here (--record-as-json).
  virtual std::unique_ptr<IHeadlessRecords> Printed() = 0;
  // --records-export; the exit code.
  virtual int Export(const CommandLine& options) = 0;
};

// What a build of the program has beyond the runs without a window that
// every build has (--update-firmware, --set-settings, --decode-nmea, --help).
struct ProgramParts {
  // Null in a build without Qt SQL: no records are kept, the records'
  // options are refused.
  IProgramRecords* records = nullptr;
  // Runs the window with its options (the port aliases made, the profile
  // read) and returns the exit code. Empty in a build without Qt.
  std::function<int(const CommandLine&, const std::optional<settings::SettingsProfile>&)> window;
  // Runs --unit with the run's records; the exit code. Empty in a build
  // without the unit records, which the unit's steps need.
  std::function<int(const CommandLine&, IHeadlessRecords&)> unit;
  // Whether --simulate can make its simulated devices (pseudo-terminals, on Linux).
  bool simulation = false;
  // What the build was made without, for the messages about what it lacks.
  const char* builtWithout = "Qt";
};

// The program: reads the options and runs what they ask for, or says that
// this build lacks it. Returns the exit code: 2 for options refused or
// lacking in this build.
int RunProgram(const std::vector<std::string>& args, const ProgramParts& parts);

}  // namespace cli
