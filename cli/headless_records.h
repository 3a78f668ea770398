#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firmware/update_flow.h"
#include "session/session_observer.h"
#include "settings/headless_set.h"

namespace cli {

// A unit's run through a recipe (--unit), as its record keeps it.
struct RecipeRun {
  struct Step {
    std::string step;    // "check", "label", "gps", "settings", "firmware"
    std::string result;  // "pass", "fail" or "skipped"
    std::string reason;
    double seconds = 0;
  };
  std::string recipeName;
  std::string recipeSha256;
  std::vector<Step> steps;
  std::int32_t exitCode = 1;
};

// The unit records of a run without a window, told what the run did.
class IHeadlessRecords : public settings::IHeadlessSetObserver {
 public:
  virtual ~IHeadlessRecords() = default;
  // An update without a session: a record of its own.
  virtual void UpdateEnded(const firmware::UpdateOutcome& outcome) = 0;
  // The observer that keeps the record of a device session run without a window.
  virtual std::shared_ptr<session::ISessionObserver> SessionRecord() = 0;
  // A Set or a Load within such a session.
  virtual void ExchangeEnded(const settings::SettingsOutcome& outcome) = 0;
  // A recipe's run has ended, after its last session: its recipe, steps and
  // exit code decide the unit's verdict.
  virtual void RecipeRunEnded(const RecipeRun& run) = 0;
  // The run's end: false when one of its records could be stored nowhere.
  virtual bool End() = 0;
};

}  // namespace cli
