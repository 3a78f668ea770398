#include "app/reader_recording.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gps/line_dispatch.h"
#include "settings/answer_parser.h"

namespace {

// An answer holds the echo, an empty line and the text; a few lines more and
// the text is not coming.
constexpr int kFirmwareAnswerLines = 4;

records::ReceiverKind KindOf(std::int32_t receiver) {
  switch (receiver) {
    case RECEIVER_SIRF: return records::ReceiverKind::Sirf;
    case RECEIVER_MTK: return records::ReceiverKind::MediaTek;
    default: return records::ReceiverKind::Unknown;
  }
}

}  // namespace

records::FixObservation FixObservationOf(const GPS_STATUS& status) {
  records::FixObservation seen;
  if (status.ttffKnown) seen.ttffSeconds = std::atoi(status.ttffText);  // "N Sec"
  if (status.gsaValid) {
    if (std::strcmp(status.fixText, "3D") == 0) seen.fix = records::FixKind::ThreeD;
    if (std::strcmp(status.fixText, "2D") == 0) seen.fix = records::FixKind::TwoD;
  }
  const int inView = std::clamp(status.satsInView, 0, kSatelliteSlots);
  for (int i = 0; i < inView; ++i) {
    const SATELLITE_SLOT& slot = status.sats[i];
    if (slot.prn[0] == '\0') continue;
    if (status.gsaValid && slot.used) ++seen.satellitesUsed;
    seen.highestSnr = std::max(seen.highestSnr, slot.snr);
  }
  return seen;
}

void ReaderRecording::LinesReceived(std::string_view lines) {
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = lines.substr(start, end + 1 - start);
    if (line.starts_with("qz+fwv")) {
      awaitingFirmware_ = true;
      firmwareAnswer_.clear();
    }
    if (!awaitingFirmware_) continue;
    firmwareAnswer_ += line;
    std::string text;
    if (CaptureFirmwareText(firmwareAnswer_, &text)) {
      state_.recorder->IdentitySeen(records::IdentityText::Firmware, text);
    } else if (std::count(firmwareAnswer_.begin(), firmwareAnswer_.end(), '\n') < kFirmwareAnswerLines) {
      continue;
    }
    awaitingFirmware_ = false;
  }
}

void ReaderRecording::ReadHandled() {
  const std::int32_t receiver = state_.receiverType;
  if (receiver == receiver_) return;
  receiver_ = receiver;
  if (receiver != RECEIVER_UNKNOWN) state_.recorder->ReceiverSeen(KindOf(receiver));
}

void ReaderRecording::SentenceParsed() { state_.recorder->FixObserved(FixObservationOf(state_.gps.Snapshot())); }
