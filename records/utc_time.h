#pragma once
#include <optional>
#include <string>

namespace records {

// Now, UTC, ISO 8601 to the second: "2026-12-01T10:02:33Z". Records keep
// times in this form only, so comparing the texts compares the times.
std::string UtcNow();

// A date ("2026-12-01", local midnight) or a date and time
// ("2026-12-01T10:02", "2026-12-01 10:02:33", local unless it ends in "Z" or
// an offset such as "+08:00") as a record's UTC time; nothing for any other text.
std::optional<std::string> UtcFromUserTime(const std::string& text);

// A record's UTC time as local time to the minute, "2026-12-01 10:02";
// the text itself when it is no such time.
std::string LocalMinutes(const std::string& utc);

}  // namespace records
