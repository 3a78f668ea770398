#include "records/recorder.h"

#include <QSysInfo>
#include <QUuid>
#include <algorithm>

#include "records/settings_mask.h"
#include "records/utc_time.h"

namespace records {
namespace {

// The record's texts for the enumerators, in their order.
constexpr const char* kReceiverTexts[] = {"unknown", "SiRF", "MediaTek"};
constexpr const char* kFixTexts[] = {kFixNone, kFix2D, kFix3D};
// By session::EndReason.
constexpr const char* kEndTexts[] = {kEndStop, kEndPortLost, kEndClose, kEndSignal, kEndTimeOut};

template <typename Enum, std::size_t n>
const char* TextOf(const char* const (&texts)[n], Enum value) {
  return texts[static_cast<std::size_t>(value)];
}

int FixRank(const std::string& fix) { return fix == kFix3D ? 2 : fix == kFix2D ? 1 : 0; }

}  // namespace

std::string HostStationName() { return QSysInfo::machineHostName().toStdString(); }

std::string NewRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

Recorder::Recorder(Station station, Sink sink, Now now)
    : station_(std::move(station)), sink_(std::move(sink)), now_(now ? std::move(now) : Now(UtcNow)) {}

UnitRecord Recorder::NewRecord(const std::string& port) {
  UnitRecord record;
  record.id = NewRecordId();
  record.startedAt = now_();
  record.station = station_.name;
  record.operatorName = station_.operatorName;
  record.port = port;
  return record;
}

void Recorder::Write(UnitRecord& record) {
  record.verdict = Verdict(record);
  sink_(record);
}

void Recorder::EndCurrent(const char* reason) {
  current_->endedAt = now_();
  current_->endReason = reason;
  Write(*current_);
  last_ = std::move(current_);
  current_.reset();
}

void Recorder::SessionBegun(const std::string& port, const std::string& portById) {
  std::lock_guard guard(lock_);
  if (current_) EndCurrent(kEndStop);
  current_ = NewRecord(port);
  current_->portById = portById;
}

void Recorder::ImeiRead(const std::string& imei) {
  std::lock_guard guard(lock_);
  if (current_) current_->imei = imei;
}

void Recorder::LabelCompared(const std::string& label, bool matched) {
  std::lock_guard guard(lock_);
  if (current_) current_->labels.push_back({now_(), label, matched});
}

void Recorder::IdentitySeen(IdentityText which, const std::string& text) {
  std::lock_guard guard(lock_);
  if (!current_) return;
  switch (which) {
    case IdentityText::GsmModule:
      current_->moduleIdentity = text;
      break;
    case IdentityText::Firmware:
      current_->firmwareVersion = text;
      break;
    case IdentityText::GpsVersion:
      current_->gpsVersion = text;
      break;
    case IdentityText::GpsVersion2:
      current_->gpsVersion2 = text;
      break;
  }
}

void Recorder::ReceiverSeen(ReceiverKind kind) {
  std::lock_guard guard(lock_);
  if (current_) current_->receiverKind = TextOf(kReceiverTexts, kind);
}

void Recorder::FixObserved(const FixObservation& observation) {
  std::lock_guard guard(lock_);
  if (!current_) return;
  UnitRecord& r = *current_;
  if (observation.ttffSeconds) r.ttffSeconds = *observation.ttffSeconds;
  if (FixRank(TextOf(kFixTexts, observation.fix)) > FixRank(r.bestFix)) r.bestFix = TextOf(kFixTexts, observation.fix);
  r.satellitesUsed = std::max(r.satellitesUsed, observation.satellitesUsed);
  if (observation.highestSnr > 0) r.highestSnr = std::max(r.highestSnr.value_or(0), observation.highestSnr);
}

void Recorder::ReportCounts(int keys, int vibrations) {
  std::lock_guard guard(lock_);
  if (!current_) return;
  current_->keyCount = keys;
  current_->vibrationCount = vibrations;
}

void Recorder::ColdStarted() {
  std::lock_guard guard(lock_);
  if (current_) current_->coldStarts.push_back(now_());
}

UnitRecord& Recorder::Owner(const std::string* port) {
  if (current_) return *current_;
  if (last_ && (port == nullptr || last_->port == *port)) return *last_;
  last_ = NewRecord(port ? *port : "");
  last_->endedAt = last_->startedAt;
  last_->endReason = kEndNoSession;
  return *last_;
}

void Recorder::FirmwareUpdated(const std::string& port, FirmwareUpdate update) {
  std::lock_guard guard(lock_);
  update.at = now_();
  UnitRecord& owner = Owner(&port);
  owner.updates.push_back(std::move(update));
  Write(owner);
}

void Recorder::SettingsExchanged(SettingsExchange exchange) {
  std::lock_guard guard(lock_);
  exchange.at = now_();
  exchange.messages = MaskSettingsMessages(std::move(exchange.messages));
  UnitRecord& owner = Owner(nullptr);
  owner.settings.push_back(std::move(exchange));
  Write(owner);
}

void Recorder::RecipeRunEnded(std::string recipeName, std::string recipeSha256, std::vector<RecipeStep> steps,
                              std::int32_t exitCode) {
  std::lock_guard guard(lock_);
  UnitRecord& owner = Owner(nullptr);
  owner.recipeName = std::move(recipeName);
  owner.recipeSha256 = std::move(recipeSha256);
  owner.steps = std::move(steps);
  owner.exitCode = exitCode;
  Write(owner);
}

void Recorder::SessionEnded(session::EndReason how) {
  std::lock_guard guard(lock_);
  if (current_) EndCurrent(TextOf(kEndTexts, how));
}

void Recorder::ForgetLastSession() {
  std::lock_guard guard(lock_);
  last_.reset();
}

std::string Recorder::CurrentId() const {
  std::lock_guard guard(lock_);
  return current_ ? current_->id : "";
}

}  // namespace records
