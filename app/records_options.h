#pragma once
#include <string>

#include "cli/command_line.h"
#include "records/records_target.h"

namespace app {

// The unit records' options of a run, read and checked.
struct RecordsOptions {
  records::RecordsTarget target;  // the default file without --records
  std::string station;            // the host name without --station
  std::string operatorName;
  std::string sinceUtc;  // --since as a record time; empty: every record
};

// False, with the reason, for a records address that is refused (a server
// without Qt's PostgreSQL driver too) or a --since that is no date.
bool ReadRecordsOptions(const cli::CommandLine& options, RecordsOptions* out, std::string* error);

}  // namespace app
