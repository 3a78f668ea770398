#pragma once
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

#include "records/unit_record.h"

namespace records {

enum class ExportFormat { Csv, Json };

// By the file's extension, ".csv" or ".json" in any case; nothing for another.
std::optional<ExportFormat> ExportFormatOf(const std::string& path);

// CSV (RFC 4180: CR LF rows, fields quoted where they hold a comma, a quote
// or a line break): a header row of the column names, then a row per record
// with its single items as the database names them and its four lists
// (labels, cold_starts, firmware_updates, settings) as JSON arrays. A cell
// beginning with =, +, -, @, a tab or a CR begins with ' as well, so that a
// spreadsheet shows it as text instead of running it as a formula.
std::string CsvText(const std::vector<UnitRecord>& records);

// JSON: {"schema_version": N, "records": [...]}, each record an object of its
// single items (null for a time to first fix or SNR not known) and its lists
// as arrays of objects.
std::string JsonText(const std::vector<UnitRecord>& records);

// One record as the JSON export holds it, and such an object read back: how
// a line station's unit hands its record to the station.
QJsonObject RecordJson(const UnitRecord& record);
UnitRecord RecordOfJson(const QJsonObject& object);

// Writes the records in the file's format, replacing the file only once the
// whole text is written. False, with the reason, when it cannot; an old
// file then stays as it was.
bool WriteExport(const std::string& path, const std::vector<UnitRecord>& records, std::string* error);

}  // namespace records
