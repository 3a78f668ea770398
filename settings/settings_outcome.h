#pragma once
#include <array>
#include <string>

#include "settings/settings_values.h"

namespace settings {

// How a Set or a Load ended, for its caller and the unit's record.
struct SettingsOutcome {
  enum class Command { Load, Set };
  Command command = Command::Load;
  bool ok = false;        // all four messages confirmed by their read-back (Set) or found (Load)
  bool refused = false;   // a Set of values it refuses: nothing was sent
  bool portLost = false;  // the port went away meanwhile
  std::string state;      // the State field's last text
  // Set: the values written. Load: the values loaded over the ones it started from.
  SettingsValues values;
  // As the values compose them: the texts written, or those loaded.
  std::array<std::string, kMessageCount> messages;
};

}  // namespace settings
