#pragma once
#include <string>

#include "settings/settings_fields.h"

// Why a Set must not start, as the State field shows it; empty when it may.
// On the dialog's thread, before anything is sent:
// - "Load first": the report mode was never picked, so the fields were never
//   loaded and a Set would write bare commas over the tracker's settings;
// - "Invalid character in <field>": a comma would shift every later field when
//   the message is read back, and a character outside printable ASCII would end
//   or break the module's text entry or come back changed;
// - "Message <k> too long": its text does not fit in 127 characters.
std::string RefuseSet(IConfigControls& fields);
