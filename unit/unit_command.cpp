#include "unit/unit_command.h"

#include <cstdio>

#include "cli/session_output.h"
#include "firmware/send_file.h"
#include "serial/com_port.h"
#include "unit/unit_report.h"

namespace unit {

int RunUnitCommand(const cli::CommandLine& options, cli::IHeadlessRecords& records) {
  std::string error;
  const std::optional<Recipe> recipe = ReadRecipe(*options.recipe, &error);
  if (!recipe) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 2;
  }
  if (options.recipeSha256 && *options.recipeSha256 != recipe->sha256) {
    std::fprintf(stderr, "qz380test: %s: changed since the station read it; unlock the station and open it again\n",
                 options.recipe->c_str());
    return 2;
  }
  // Standard output is the JSON lines' alone.
  if (options.json) firmware::SetTransferLines(stderr);
  const UnitOptions unit{serial::PortNameFromSelection(*options.unit), options.slot.value_or(""), options.label};
  std::vector<std::shared_ptr<session::ISessionObserver>> observers{records.SessionRecord()};
  JsonUnitReport json;
  TextUnitReport text;
  if (options.json) observers.push_back(std::make_shared<cli::SessionJsonLines>());
  return RunUnit(*recipe, unit, options.json ? static_cast<IUnitReport&>(json) : text, observers, records);
}

}  // namespace unit
