#pragma once
#include <array>
#include <string>

#include "settings/settings_exchange.h"
#include "settings/settings_fields.h"

// How a Set or a Load ended, for the unit's record.
struct SettingsOutcome {
  enum class Command { Load, Set };
  Command command = Command::Load;
  bool ok = false;    // all four messages confirmed by their read-back (Set) or found (Load)
  std::string state;  // the State field's last text
  // As the fields compose them at the end: the texts written, or those loaded.
  std::array<std::string, kMessageCount> messages;
};

// Once the command's worker has told it is done, on the dialog's thread.
SettingsOutcome EndedCommand(SettingsOutcome::Command command, const SettingsExchange& exchange,
                             IConfigControls& fields);
