// What the main dialog's workers tell the unit's record, and the lines the
// records add to the session log.
#include "app/main_dialog_link.h"
#include "app/unit_records.h"
#include "records/check_digit.h"
#include "records/record_text.h"
#include "res/resource_ids.h"

namespace {

constexpr char kCheckDigitWrong[] = "label check digit wrong: misread?";

}  // namespace

// The line dispatch shows these as they arrive; an empty text only clears a box.
void MainDialogLink::RecordBox(int controlId, const std::string& text) {
  records::Recorder& recorder = *state_->recorder;
  switch (controlId) {
    case IDC_EDIT_IMEI:
      if (!text.empty()) recorder.ImeiRead(text);
      break;
    case IDC_EDIT_GPS_VERSION:
      if (!text.empty()) recorder.IdentitySeen(records::IdentityText::GpsVersion, text);
      break;
    case IDC_EDIT_GPS_VERSION2:
      if (!text.empty()) recorder.IdentitySeen(records::IdentityText::GpsVersion2, text);
      break;
    case IDC_EDIT_KEY_COUNT:
    case IDC_EDIT_VIB_COUNT:
      // Set on the reader thread, which alone counts.
      recorder.ReportCounts(g_keyIntCount, g_vibrationCount);
      break;
    default:
      break;
  }
}

void MainDialogLink::CheckImei(const char* text) {
  const ImeiComparison compared = ::CheckImei(*this, text);
  state_->recorder->LabelCompared(compared.label, compared.matched);
  if (records::CheckDigitWrong(compared.label) || records::CheckDigitWrong(compared.imei)) {
    AppendLine(kCheckDigitWrong, kRed);
  }
  if (!compared.matched || !state_->records || state_->passedBeforeAsked.exchange(true)) return;
  // The worker answers on its own thread, maybe after this dialog has closed.
  state_->records->LastPass(compared.imei, state_->recorder->CurrentId(),
                            [link = shared_from_this(), imei = compared.imei](std::optional<records::PassRecord> pass) {
                              if (pass) link->AppendLine(records::PassedBeforeText(imei, *pass), kRed);
                            });
}

void MainDialogLink::UpdateEnded(const UpdateOutcome& outcome) {
  state_->recorder->FirmwareUpdated(outcome.port, FirmwareUpdateEntry(outcome));
}
