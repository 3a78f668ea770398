#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "records/recorder.h"
#include "records/records_service.h"
#include "session/session_observer.h"

namespace records {

// The GPS status as the unit's record takes it: the time to first fix once
// known, the fix, the satellites used and the highest SNR among those in view.
FixObservation FixObservationOf(const gps::GPS_STATUS& status);

// Keeps the unit's record of a device session: an observer of the session
// that tells the recorder what it saw. The session's first matched label asks
// the records whether the IMEI passed before; when it did, `redLine` gets the
// line saying when and where (on the records' worker, maybe after the session
// has ended).
class SessionRecording : public session::ISessionObserver {
 public:
  using RedLine = std::function<void(const std::string& text)>;

  // `service` may be null: no "passed before" then.
  SessionRecording(std::shared_ptr<Recorder> recorder, std::shared_ptr<RecordsService> service, RedLine redLine);

  void SessionStarted(const session::PortEntry& port) override;
  void DeviceAnswered(const session::DeviceAnswer& answer) override;
  void ImeiRead(const std::string& imei) override;
  void IdentitySeen(session::IdentityText which, const std::string& text) override;
  void ReceiverSeen(std::int32_t receiverType) override;
  void GpsStatusChanged(const gps::GPS_STATUS& status) override;
  void CountsChanged(std::int32_t keys, std::int32_t vibrations) override;
  void LabelCompared(const session::LabelComparison& comparison) override;
  void ColdStartStepped(session::ColdStartStep step) override;
  void SessionEnded(session::EndReason reason) override;

 private:
  const std::shared_ptr<Recorder> recorder_;
  const std::shared_ptr<RecordsService> service_;
  const RedLine redLine_;
  session::PortEntry port_;  // of the Start under way, on the caller's thread
  std::atomic<bool> passedBeforeAsked_{false};
};

}  // namespace records
