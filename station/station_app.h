#pragma once
#include "app/records_options.h"
#include "cli/command_line.h"
#include "platform/ui_calls.h"

namespace station {

// qz380test --line-station RECIPE: reads the recipe (refusing it with its
// line, exit code 2, before any unit starts), keeps the units' records as the
// records' options say, and runs the station's window until it is closed or a
// stop request comes; the units still running then end and are recorded.
// Returns the exit code.
int RunLineStation(platform::UiCalls& ui, const cli::CommandLine& options, const app::RecordsOptions& records);

}  // namespace station
