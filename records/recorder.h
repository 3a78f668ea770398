#pragma once
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "records/unit_record.h"
#include "session/session_observer.h"

namespace records {

enum class ReceiverKind { Unknown, Sirf, MediaTek };
enum class FixKind { None, TwoD, ThreeD };
enum class IdentityText { GsmModule, Firmware, GpsVersion, GpsVersion2 };

// What the GPS status showed at one moment.
struct FixObservation {
  std::optional<int> ttffSeconds;  // once the time to first fix is known
  FixKind fix = FixKind::None;
  int satellitesUsed = 0;
  int highestSnr = 0;  // of the satellites in view; 0 when none is given
};

struct Station {
  std::string name;
  std::string operatorName;  // empty when not given
};

// The station name when none is given: the host name.
std::string HostStationName();

// Builds each unit's record from what the device session tells it, and hands
// the record to its sink when the session ends and when an update or a
// settings exchange has finished (the same record again, by its id). Calls
// may come from any thread; each takes a lock for a few copies, and the sink
// (normally RecordsService::Write) only queues.
class Recorder {
 public:
  using Sink = std::function<void(const UnitRecord&)>;
  using Now = std::function<std::string()>;  // UTC record time

  Recorder(Station station, Sink sink, Now now = nullptr);

  // Start found a device on the port; `portById` is its /dev/serial/by-id
  // name, empty when unknown. A session still open is ended first.
  void SessionBegun(const std::string& port, const std::string& portById);
  void ImeiRead(const std::string& imei);
  void LabelCompared(const std::string& label, bool matched);
  // The latest text of each kind stands in the record.
  void IdentitySeen(IdentityText which, const std::string& text);
  void ReceiverSeen(ReceiverKind kind);
  // Keeps the latest time to first fix, the best fix, and the most satellites
  // used and the highest SNR seen in the session.
  void FixObserved(const FixObservation& observation);
  void ReportCounts(int keys, int vibrations);
  void ColdStarted();
  // A firmware update on the port has ended (`at` is filled in here; the
  // image's size and SHA-256 come from DigestFile). It
  // belongs to the running session; outside one, to the last session on the
  // same port, whose record is written again; without such a session it makes
  // a record of its own.
  void FirmwareUpdated(const std::string& port, FirmwareUpdate update);
  // A settings Load or Set has ended (`at` is filled in, the GPRS password
  // masked here); it belongs where an update would, whatever the port.
  void SettingsExchanged(SettingsExchange exchange);
  void SessionEnded(session::EndReason how);
  // The unit's run through a recipe has ended: its recipe, steps and exit
  // code go where an update would, and the record is written again.
  void RecipeRunEnded(std::string recipeName, std::string recipeSha256, std::vector<RecipeStep> steps,
                      std::int32_t exitCode);
  // The unit has gone (its port was unplugged): a later update outside a
  // session no longer belongs to its record.
  void ForgetLastSession();

  // The running session's record id, "" outside a session.
  std::string CurrentId() const;

 private:
  UnitRecord NewRecord(const std::string& port);
  // The record an update or exchange belongs to (made when there is none).
  UnitRecord& Owner(const std::string* port);
  void Write(UnitRecord& record);
  void EndCurrent(const char* reason);

  const Station station_;
  const Sink sink_;
  const Now now_;
  mutable std::mutex lock_;
  std::optional<UnitRecord> current_;
  std::optional<UnitRecord> last_;  // the last ended session, or a record of updates outside one
};

// A new record id: a random (version 4) UUID, unique across stations without
// any coordination.
std::string NewRecordId();

}  // namespace records
