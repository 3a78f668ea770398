#include "station/station_records.h"

#include <QDate>
#include <QJsonDocument>

#include "records/record_export.h"
#include "records/recorder.h"
#include "records/utc_time.h"

namespace station {

records::UnitRecord RecordOfUnit(const Slot& slot, const app::RecordsOptions& options) {
  records::UnitRecord record;
  if (slot.recordJson) {
    record = records::RecordOfJson(QJsonDocument::fromJson(QByteArray::fromStdString(*slot.recordJson)).object());
  }
  if (record.id.empty()) {
    // The program gave no record (its tracker never answered, or it ended
    // before its session did): what the station saw of it. It ended its run
    // itself unless the slot says otherwise (crashed, unplugged, timed out).
    record.id = records::NewRecordId();
    record.startedAt = slot.startedAt;
    record.port = slot.port;
    record.imei = slot.imei;
    record.endReason = records::kEndStop;
  }
  if (record.endedAt.empty()) record.endedAt = records::UtcNow();
  record.station = options.station;
  record.operatorName = options.operatorName;
  record.slot = slot.location;
  if (record.portById.empty()) record.portById = slot.byPathName;
  record.recipeName = slot.recipeName;
  record.recipeSha256 = slot.recipeSha256;
  record.recipeUnlocked = slot.recipeUnlocked;
  record.steps.clear();
  for (const StepOutcome& step : slot.steps) record.steps.push_back({step.step, step.result, step.reason, step.seconds});
  if (slot.exitCode >= 0) record.exitCode = slot.exitCode;
  if (!slot.endedAs.empty()) record.endReason = slot.endedAs;
  record.verdict = slot.verdict == Slot::Verdict::Pass ? records::kPass : records::kFail;
  return record;
}

DayCounts CountDay(const std::vector<records::UnitRecord>& records, const std::string& station) {
  DayCounts counts;
  for (const records::UnitRecord& record : records) {
    if (record.station != station) continue;
    (record.verdict == records::kPass ? counts.passes : counts.fails) += 1;
  }
  return counts;
}

std::string TodayUtc() {
  return records::UtcFromUserTime(QDate::currentDate().toString(Qt::ISODate).toStdString()).value_or("");
}

}  // namespace station
