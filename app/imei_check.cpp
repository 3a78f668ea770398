#include "app/imei_check.h"

ImeiComparison CheckImei(IImeiCheckView& view, const char* text) {
  ImeiComparison compared;
  std::string& label = compared.label;
  label = text != nullptr ? text : "";
  while (!label.empty() && label.back() == '\n') label.pop_back();
  while (!label.empty() && label.back() == '\r') label.pop_back();
  view.SetSerialNoText(label);
  compared.imei = view.ImeiText();
  // Two empty texts are no match: a tracker whose IMEI was never read must not pass.
  compared.matched = !label.empty() && label == compared.imei;
  if (compared.matched) {
    static const char kCorrect[] = "CORRECT !!!\r\n";
    view.AppendLog(kCorrect, sizeof kCorrect - 1, kBlue);
    view.SetImeiState(1);
  } else {
    static const char kError[] = "ERROR !!!\r\n";
    view.AppendLog(kError, sizeof kError - 1, kRed);
    view.SetImeiState(2);
  }
  view.InvalidateWholeWindow();
  return compared;
}
