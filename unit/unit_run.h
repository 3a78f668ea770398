#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/headless_records.h"
#include "unit/recipe.h"

namespace unit {

enum class StepResult { Pass, Fail, Skipped };

// "pass", "fail" or "skipped".
const char* ResultName(StepResult result);

// What a unit's run tells as it goes, from the thread that runs it.
class IUnitReport {
 public:
  virtual ~IUnitReport() = default;
  virtual void StepStarted(Recipe::Step step) = 0;
  virtual void StepEnded(Recipe::Step step, StepResult result, const std::string& reason, double seconds) = 0;
  // A firmware transfer's bytes sent of the image's.
  virtual void Progress(std::int32_t sent, std::int32_t total) = 0;
  // The label step waits at most this long for a label on standard input or
  // from the slot's scanner.
  virtual void LabelWanted(std::uint32_t waitSeconds) = 0;
  virtual void Verdict(bool pass, const std::string& reason) = 0;
};

struct UnitOptions {
  std::string port;
  std::string slot;                  // the station's name of the cable's USB port; empty without a station
  std::optional<std::string> label;  // given on the command line
};

// Runs one tracker through the recipe: the device session for the steps that
// need it (opened again after a firmware update), every step in the order
// given, each bounded by what is left of the recipe's time for a unit. A
// label may come on standard input at any time (one line). `observers` are
// told what the session tells (the report's JSON lines, the record); the
// records are told of the update and the settings exchange. A stop request
// from outside ends the run at once, as a failure. Returns the exit code: 0
// when every step passed or was skipped, 1 otherwise.
int RunUnit(const Recipe& recipe, const UnitOptions& options, IUnitReport& report,
            const std::vector<std::shared_ptr<session::ISessionObserver>>& observers, cli::IHeadlessRecords& records);

}  // namespace unit
