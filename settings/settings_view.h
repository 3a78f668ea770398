#pragma once
#include <string>
#include <vector>

#include "settings/settings_values.h"

// The settings as the configuration dialog shows them: each field's value in
// its edit, the lists' rows picked from the hidden code fields, and the
// fields that the report mode uses enabled.

namespace settings {

// The dialog's controls by control ID, on the dialog's thread; every call acts at once.
class IConfigControls {
 public:
  // The whole text of an edit, or of a list's edit part.
  virtual std::string GetText(int controlId) = 0;
  virtual void SetText(int controlId, const std::string& text) = 0;
  // Selects a row of a list; a row outside the list leaves it without a selection.
  virtual void SelectRow(int listId, int row) = 0;
  virtual void EnableControl(int controlId, bool enable) = 0;

 protected:
  ~IConfigControls() = default;
};

// The values the fields show.
SettingsValues ValuesShown(IConfigControls& controls);
// Shows every value in its field, then runs SyncChoiceLists.
void ShowValues(IConfigControls& controls, const SettingsValues& values);

// Selects the rows of the five lists from the hidden code fields and applies
// the report-mode rules of the selected mode; a report mode that names no row
// changes neither its list nor any enabling.
void SyncChoiceLists(IConfigControls& controls, const SettingsValues& values);

// Enables and disables the fields that report mode row `row` (0 to 8) uses; a
// row outside the list changes nothing.
void ApplyReportModeRules(IConfigControls& controls, int row);

// What picking row `row` of a list does: its code goes into the hidden field,
// the two report-method lists move together, a report mode applies its rules.
void ApplyListSelection(IConfigControls& controls, int listId, int row);

// The controls that Set and Load enable and disable together for message k's
// group: its fields and the lists that stand for them, the echo list aside;
// and those that Load empties for it: its fields, and the report-mode list's
// edit part with message 1.
std::vector<int> GroupControls(int k);
std::vector<int> GroupClearedControls(int k);

}  // namespace settings
