#include "app/records_options.h"

#include <QSqlDatabase>

#include "records/recorder.h"
#include "records/utc_time.h"

namespace app {

bool ReadRecordsOptions(const cli::CommandLine& options, RecordsOptions* out, std::string* error) {
  RecordsOptions read;
  if (!records::ParseRecordsTarget(options.records.value_or(""), &read.target, error)) return false;
  if (read.target.server && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
    *error =
        "a records server needs Qt's PostgreSQL driver, which is not installed: install the package "
        "libqt6sql6-psql";
    return false;
  }
  if (options.since) {
    const std::optional<std::string> utc = records::UtcFromUserTime(*options.since);
    if (!utc) {
      *error = "--since needs a date such as 2026-12-01 or 2026-12-01T10:00: " + *options.since;
      return false;
    }
    read.sinceUtc = *utc;
  }
  read.station = options.station && !options.station->empty() ? *options.station : records::HostStationName();
  read.operatorName = options.operatorName.value_or("");
  *out = std::move(read);
  return true;
}

}  // namespace app
