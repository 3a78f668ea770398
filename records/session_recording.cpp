/*
 * Passes what a device session reports on to the recorder, which builds the unit's record from it.
 * The start of a session only stores the port; the record is begun when a device has answered, and
 * is written at the session's end. In between, each callback drops empty or unknown input, maps
 * the session's types to the records' own and hands the rest over. The first matching label of a
 * session also sends one question to the records service, whose answer comes back later through
 * the red line callback.
 */
#include "records/session_recording.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gps/line_dispatch.h"
#include "records/record_text.h"

namespace records {

// Without a valid GSA the fix and the satellites used keep their defaults, but the highest SNR is
// still taken from the slots in view.
FixObservation FixObservationOf(const gps::GPS_STATUS& status) {
  FixObservation seen;
  // atoi stops at the blank: "42 Sec" gives 42.
  if (status.ttffKnown) seen.ttffSeconds = std::atoi(status.ttffText);  // "N Sec"
  if (status.gsaValid) {
    if (std::strcmp(status.fixText, "3D") == 0) seen.fix = FixKind::ThreeD;
    if (std::strcmp(status.fixText, "2D") == 0) seen.fix = FixKind::TwoD;
  }
  // The count in view can differ from the slots there are, so it is held to the array's bounds; a
  // negative count reads no slot.
  const int inView = std::clamp(status.satsInView, 0, gps::kSatelliteSlots);
  for (int i = 0; i < inView; ++i) {
    const gps::SATELLITE_SLOT& slot = status.sats[i];
    if (slot.prn[0] == '\0') continue;
    if (status.gsaValid && slot.used) ++seen.satellitesUsed;
    seen.highestSnr = std::max(seen.highestSnr, slot.snr);
  }
  return seen;
}

SessionRecording::SessionRecording(std::shared_ptr<Recorder> recorder, std::shared_ptr<RecordsService> service,
                                   RedLine redLine)
    : recorder_(std::move(recorder)), service_(std::move(service)), redLine_(std::move(redLine)) {}

// A new session may ask about an earlier pass again, so the flag is cleared here.
void SessionRecording::SessionStarted(const session::PortEntry& port) {
  port_ = port;
  passedBeforeAsked_ = false;
}

// No record is begun for a port where no device was found. SessionBegun comes before the module's
// identity, so that the identity goes to the new record.
void SessionRecording::DeviceAnswered(const session::DeviceAnswer& answer) {
  if (!answer.found) return;
  recorder_->SessionBegun(port_.name, port_.stableName);
  recorder_->IdentitySeen(IdentityText::GsmModule, answer.moduleIdentity);
}

void SessionRecording::ImeiRead(const std::string& imei) {
  if (!imei.empty()) recorder_->ImeiRead(imei);
}

// An empty text only clears what the window shows.
void SessionRecording::IdentitySeen(session::IdentityText which, const std::string& text) {
  if (text.empty()) return;
  switch (which) {
    case session::IdentityText::Firmware: recorder_->IdentitySeen(IdentityText::Firmware, text); break;
    case session::IdentityText::GpsVersion: recorder_->IdentitySeen(IdentityText::GpsVersion, text); break;
    case session::IdentityText::GpsVersion2: recorder_->IdentitySeen(IdentityText::GpsVersion2, text); break;
  }
}

// The record keeps the last kind seen; GPS off forgets it only for the window.
void SessionRecording::ReceiverSeen(std::int32_t receiverType) {
  // A receiver type other than these two leaves the record as it is.
  if (receiverType == gps::RECEIVER_SIRF) recorder_->ReceiverSeen(ReceiverKind::Sirf);
  if (receiverType == gps::RECEIVER_MTK) recorder_->ReceiverSeen(ReceiverKind::MediaTek);
}

void SessionRecording::GpsStatusChanged(const gps::GPS_STATUS& status) { recorder_->FixObserved(FixObservationOf(status)); }

void SessionRecording::CountsChanged(std::int32_t keys, std::int32_t vibrations) {
  recorder_->ReportCounts(keys, vibrations);
}

void SessionRecording::LabelCompared(const session::LabelComparison& comparison) {
  recorder_->LabelCompared(comparison.label, comparison.matched);
  // The exchange comes last, so a label that does not match does not use up the session's one
  // question. With two matching labels, the first finds false and asks, the second finds true and
  // returns.
  if (!comparison.matched || !service_ || passedBeforeAsked_.exchange(true)) return;
  // The callback owns copies of the red line and the IMEI and does not touch this object, since it
  // can run after the session has ended.
  service_->LastPass(comparison.imei, recorder_->CurrentId(),
                     [redLine = redLine_, imei = comparison.imei](std::optional<PassRecord> pass) {
                       if (pass && redLine) redLine(PassedBeforeText(imei, *pass));
                     });
}

void SessionRecording::ColdStartStepped(session::ColdStartStep step) {
  // The other steps belong to a cold start already counted when it began.
  if (step == session::ColdStartStep::Began) recorder_->ColdStarted();
}

// The record is written once the session's workers have ended, with all they told it.
void SessionRecording::SessionEnded(session::EndReason reason) {
  recorder_->SessionEnded(reason);
  // The unit went with its port: a later update outside a session is not its.
  if (reason == session::EndReason::PortLost) recorder_->ForgetLastSession();
}

}  // namespace records
