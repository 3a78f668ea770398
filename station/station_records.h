#pragma once
#include <QJsonObject>
#include <functional>
#include <string>

#include "app/records_options.h"
#include "app/unit_records.h"
#include "records/unit_record.h"
#include "station/station.h"

namespace station {

// A unit's record as the station keeps it: the record its program gave (or,
// from what its lines told, one of the station's own when it gave none),
// with the station's name and operator, the slot, the recipe its program was
// started with, whether the station's recipe was unlocked, each step, and the
// program's exit code. A unit the station ended (unplugged, timed out) or
// whose program crashed ends for that reason; one without a verdict fails.
records::UnitRecord RecordOfUnit(const Slot& slot, const app::RecordsOptions& options);

// The passes and fails among records: this station's, since local midnight.
struct DayCounts {
  int passes = 0;
  int fails = 0;
};
DayCounts CountDay(const std::vector<records::UnitRecord>& records, const std::string& station);
// Local midnight today as a record time.
std::string TodayUtc();

}  // namespace station
