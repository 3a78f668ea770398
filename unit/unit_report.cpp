#include "unit/unit_report.h"

#include <cstdio>

#include "cli/session_output.h"

namespace unit {

void JsonUnitReport::StepStarted(Recipe::Step step) {
  cli::PrintLine(cli::JsonLine().Text("event", "step_started").Text("step", StepName(step)));
}

void JsonUnitReport::StepEnded(Recipe::Step step, StepResult result, const std::string& reason, double seconds) {
  cli::PrintLine(cli::JsonLine()
                .Text("event", "step_result")
                .Text("step", StepName(step))
                .Text("result", ResultName(result))
                .Latin1("reason", reason)
                .Tenths("seconds", seconds));
}

void JsonUnitReport::Progress(std::int32_t sent, std::int32_t total) {
  const std::int32_t percent = total > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(sent) * 100 / total) : 0;
  if (percent == lastPercent_ && sent != total) return;
  lastPercent_ = percent;
  cli::PrintLine(cli::JsonLine().Text("event", "progress").Text("step", "firmware").Number("sent", sent).Number("total", total));
}

void JsonUnitReport::LabelWanted(std::uint32_t waitSeconds) {
  cli::PrintLine(cli::JsonLine().Text("event", "label_wanted").Number("wait", waitSeconds));
}

void JsonUnitReport::Verdict(bool pass, const std::string& reason) {
  cli::PrintLine(cli::JsonLine().Text("event", "verdict").Text("verdict", pass ? "pass" : "fail").Latin1("reason", reason));
}

void TextUnitReport::StepEnded(Recipe::Step step, StepResult result, const std::string& reason, double seconds) {
  char took[32];
  std::snprintf(took, sizeof took, "%.1f s", seconds);
  cli::PrintLine(std::string(StepName(step)) + ": " + ResultName(result) + " (" + cli::Utf8OfLatin1(reason) + ", " + took + ")\n");
}

void TextUnitReport::LabelWanted(std::uint32_t waitSeconds) {
  cli::PrintLine("waiting " + std::to_string(waitSeconds) + " s for a label on standard input\n");
}

void TextUnitReport::Verdict(bool pass, const std::string& reason) {
  cli::PrintLine(pass ? std::string("PASS\n") : "FAIL: " + cli::Utf8OfLatin1(reason) + "\n");
}

}  // namespace unit
