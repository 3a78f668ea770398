#include "app/imei_check.h"

void CheckImei(IImeiCheckView& view, const char* text) {
  std::string label = text != nullptr ? text : "";
  while (!label.empty() && label.back() == '\n') label.pop_back();
  while (!label.empty() && label.back() == '\r') label.pop_back();
  view.SetSerialNoText(label);
  // Two empty texts are no match: a tracker whose IMEI was never read must not pass.
  if (!label.empty() && label == view.ImeiText()) {
    static const char kCorrect[] = "CORRECT !!!\r\n";
    view.AppendLog(kCorrect, sizeof kCorrect - 1, kBlue);
    view.SetImeiState(1);
  } else {
    static const char kError[] = "ERROR !!!\r\n";
    view.AppendLog(kError, sizeof kError - 1, kRed);
    view.SetImeiState(2);
  }
  view.InvalidateWholeWindow();
}
