#include "records/unit_record.h"

#include <algorithm>

namespace records {

std::string Verdict(const UnitRecord& record) {
  if (!record.steps.empty()) {
    const bool stepsOk = std::all_of(record.steps.begin(), record.steps.end(),
                                     [](const RecipeStep& s) { return s.result == "pass" || s.result == "skipped"; });
    return stepsOk && record.exitCode == 0 ? kPass : kFail;
  }
  const bool labelMatched = !record.labels.empty() && record.labels.back().matched;
  const bool updatesOk = std::all_of(record.updates.begin(), record.updates.end(),
                                     [](const FirmwareUpdate& u) { return u.resultCode >= 0; });
  const bool settingsOk =
      std::all_of(record.settings.begin(), record.settings.end(), [](const SettingsExchange& s) { return s.ok; });
  return labelMatched && updatesOk && settingsOk ? kPass : kFail;
}

std::string LastLabelResult(const UnitRecord& record) {
  if (record.labels.empty()) return "";
  return record.labels.back().matched ? "match" : "mismatch";
}

}  // namespace records
