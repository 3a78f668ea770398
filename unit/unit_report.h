#pragma once
#include "unit/unit_run.h"

namespace unit {

// A unit's run as JSON lines on standard output: step_started, step_result
// (with its reason and seconds), progress (a transfer's bytes), label_wanted
// and verdict, among the session's own lines (see SessionJsonLines).
class JsonUnitReport : public IUnitReport {
 public:
  void StepStarted(Recipe::Step step) override;
  void StepEnded(Recipe::Step step, StepResult result, const std::string& reason, double seconds) override;
  void Progress(std::int32_t sent, std::int32_t total) override;
  void LabelWanted(std::uint32_t waitSeconds) override;
  void Verdict(bool pass, const std::string& reason) override;

 private:
  std::int32_t lastPercent_ = -1;  // progress is told at each whole percent
};

// The same as lines for a person: a line a step, then PASS or FAIL.
class TextUnitReport : public IUnitReport {
 public:
  void StepStarted(Recipe::Step) override {}
  void StepEnded(Recipe::Step step, StepResult result, const std::string& reason, double seconds) override;
  void Progress(std::int32_t, std::int32_t) override {}
  void LabelWanted(std::uint32_t waitSeconds) override;
  void Verdict(bool pass, const std::string& reason) override;
};

}  // namespace unit
