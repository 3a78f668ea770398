#pragma once
#include <string>

#include "records/records_target.h"

namespace records {

struct ExportRequest {
  RecordsTarget target;
  std::string file;      // .csv or .json
  std::string sinceUtc;  // records started at or after this time; empty: all
};

// Exports the records, oldest first, without a window: the count on standard
// output, failures on standard error. With a server that does not answer
// nothing is exported (the station's file alone would be a partial export).
// Returns the exit code: 0 when the file was written, 1 when not.
int RunRecordsExport(const ExportRequest& request);

}  // namespace records
