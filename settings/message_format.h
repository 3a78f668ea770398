#pragma once
#include <cstddef>
#include <string>

#include "settings/settings_fields.h"

// The four settings messages: message k is the values of its fields in
// position order, each followed by a comma, then a carriage return. Nothing is
// quoted or escaped. These act on the dialog's controls and run on its thread.

// A composed message fits in this many bytes with its terminating zero.
constexpr std::size_t kMessageCapacity = 128;

// The text of message k as the fields compose it, whatever its length.
std::string MessageText(IConfigControls& fields, int k);

// Zero-fills the buffer, composes message k from the fields and copies the
// text into the buffer when it is shorter than the capacity (otherwise the
// buffer stays all zeros). Returns the text's length.
std::size_t ComposeMessage(IConfigControls& fields, int k, char* buffer, std::size_t capacity);

// Writes the fields of message k found in the text (count characters at most)
// into their controls, then runs SyncChoiceLists. The text ends at its first
// CR or LF, which is never copied into a field; only the first 255 characters
// and 128 fields are looked at, and a last field cut off there is not applied.
// A text without a comma, an empty field and a missing one leave their
// controls as they were.
void ApplyMessage(IConfigControls& fields, int k, const char* text, std::size_t count);

// Selects the rows of the five lists from the hidden code fields and applies
// the report-mode rules of the selected mode.
void SyncChoiceLists(IConfigControls& fields);

// Enables and disables the fields that report mode row `row` (0 to 8) uses; a
// row outside the list changes nothing.
void ApplyReportModeRules(IConfigControls& fields, int row);

// The Load defaults: sixteen fields get a value, then the lists follow.
void ApplyLoadDefaults(IConfigControls& fields);

// What picking row `row` of a list does: its code goes into the hidden field,
// the two report-method lists move together, a report mode applies its rules.
void ApplyListSelection(IConfigControls& fields, int listId, int row);
