#pragma once
#include <string>

#include "records/sql_store.h"
#include "records/unit_record.h"

namespace records {

// The whole record as lines of "Title: value", then each item of its lists,
// for a person to read; a value of several lines as lines of its own, each
// under its first.
std::string RecordText(const UnitRecord& record);

// "IMEI 354043051234567 passed before: 2026-12-01 10:02 on station-3", the
// time local.
std::string PassedBeforeText(const std::string& imei, const PassRecord& pass);

}  // namespace records
