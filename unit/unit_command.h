#pragma once
#include "cli/command_line.h"
#include "cli/headless_records.h"

namespace unit {

// qz380test --unit PORT --recipe FILE [--label TEXT] [--json] [--slot NAME]:
// reads the recipe, refusing it with its line (exit code 2), and runs the
// unit through it (see RunUnit), its lines or JSON events on standard
// output, its record kept by `records`.
int RunUnitCommand(const cli::CommandLine& options, cli::IHeadlessRecords& records);

}  // namespace unit
