#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace records {

// One unit's record: what a device session saw and did, from Start to its end.
// Times are UTC in ISO 8601 to the second ("2026-12-01T10:02:33Z"). The coded
// texts are the ones named by the constants below.
struct LabelComparison {
  std::string at;
  std::string label;
  bool matched = false;

  bool operator==(const LabelComparison&) const = default;
};

struct FirmwareUpdate {
  std::string at;    // when it ended
  std::string file;  // the image's path as chosen
  std::int64_t size = 0;
  std::string sha256;           // lower-case hex
  std::int32_t resultCode = 0;  // the transfer's: 0 or a positive count for success, negative for failure
  std::string resultText;
  double seconds = 0;

  bool operator==(const FirmwareUpdate&) const = default;
};

struct SettingsExchange {
  std::string at;    // when it ended
  std::string kind;  // kSettingsLoad or kSettingsSet
  bool ok = false;
  std::string result;                   // the State text it ended with
  std::array<std::string, 4> messages;  // as read or written, the GPRS password masked

  bool operator==(const SettingsExchange&) const = default;
};

// A step of a line station's recipe, as the unit's run told it.
struct RecipeStep {
  std::string step;    // "check", "label", "gps", "settings", "firmware"
  std::string result;  // "pass", "fail" or "skipped"
  std::string reason;
  double seconds = 0;

  bool operator==(const RecipeStep&) const = default;
};

struct UnitRecord {
  std::string id;  // made at the station, unique across stations
  std::string startedAt;
  std::string endedAt;    // empty while the session runs
  std::string endReason;  // kEnd..., empty while the session runs
  std::string station;
  std::string operatorName;
  std::string port;
  std::string portById;  // the port's /dev/serial/by-id name, where known
  std::string imei;
  std::vector<LabelComparison> labels;
  std::string moduleIdentity;  // the GSM module's identification
  std::string firmwareVersion;
  std::string gpsVersion;
  std::string gpsVersion2;
  std::string receiverKind = "unknown";  // kReceiver...
  std::optional<std::int32_t> ttffSeconds;
  std::string bestFix = "none";  // kFix...
  std::int32_t satellitesUsed = 0;
  std::optional<std::int32_t> highestSnr;
  std::int32_t keyCount = 0;
  std::int32_t vibrationCount = 0;
  std::vector<std::string> coldStarts;  // when each began
  std::vector<FirmwareUpdate> updates;
  std::vector<SettingsExchange> settings;
  // A unit a line station tested: its slot (the socket's place on the USB
  // hub), its recipe, whether the recipe had been unlocked, each step, and
  // the exit code of its program (none when it did not exit by itself). Empty
  // for a unit tested otherwise.
  std::string slot;
  std::string recipeName;
  std::string recipeSha256;
  bool recipeUnlocked = false;
  std::vector<RecipeStep> steps;
  std::optional<std::int32_t> exitCode;
  std::string verdict = "fail";  // kPass or kFail

  bool operator==(const UnitRecord&) const = default;
};

inline constexpr char kPass[] = "pass";
inline constexpr char kFail[] = "fail";
inline constexpr char kSettingsLoad[] = "load";
inline constexpr char kSettingsSet[] = "set";
inline constexpr char kEndStop[] = "stop";
inline constexpr char kEndClose[] = "close";
inline constexpr char kEndPortLost[] = "port lost";
inline constexpr char kEndSignal[] = "signal";
inline constexpr char kEndTimeOut[] = "timed out";
inline constexpr char kEndUnplugged[] = "unplugged";  // a line station's unit whose cable went first
inline constexpr char kEndCrashed[] = "crashed";      // one whose program ended without its verdict
inline constexpr char kEndNoSession[] = "no session";  // an update or exchange outside any session
inline constexpr char kFixNone[] = "none";
inline constexpr char kFix2D[] = "2D";
inline constexpr char kFix3D[] = "3D";

// Pass when the last label compared matched the IMEI and no firmware update
// and no settings exchange failed.
std::string Verdict(const UnitRecord& record);

// "match" or "mismatch" for the last label compared; "" when none was.
std::string LastLabelResult(const UnitRecord& record);

}  // namespace records
