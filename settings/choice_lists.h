#pragma once
#include <span>
#include <string>
#include <vector>

#include "settings/settings_values.h"

// The five lists that stand for coded fields. A list row shows a text; picking
// it writes the row's code into a hidden field, and the field's code selects
// the row again.

namespace settings {

// What a report mode enables (true) and disables: the report interval, the
// report count, the SMS return number, the motion group with its report-method
// list, and the SOS report-method list. Only report-mode rows carry one.
struct ReportModeRule {
  bool interval, times, smsReturn, motion, sosMethod;
};

struct ChoiceRow {
  const char* text;
  const char* code;
  ReportModeRule rule{};
};

struct ChoiceList {
  int listId;
  int fieldId;                      // the hidden field that holds the code
  std::span<const ChoiceRow> rows;  // in row order
  // A sorted list's row texts in the order the dialog adds them, which its
  // sorting turns into row order; empty for a list filled in row order.
  std::span<const char* const> addedOrder;
  // The list's code is its row number as one digit, which the field's first
  // character names; otherwise the field's whole text is the code.
  bool digitCodes;
  // Enabled and disabled with its message's fields; otherwise with the
  // dialog's buttons (the echo list, which belongs to no field group).
  bool inFieldGroup;
  // Load empties its edit part with the fields (the report-mode list only).
  bool clearedWithFields;
};

// The lists in the order the dialog fills them: report mode (1065), report
// method (1066, then 1067: the same rows and field), time zone (1068), report
// format (1069) and echo (1070).
std::span<const ChoiceList> ChoiceLists();

// The list with that ID, or null.
const ChoiceList* FindChoiceList(int listId);

// The row whose code is the text, exactly; -1 when none.
int RowOfCode(const ChoiceList& list, const std::string& code);

// The row that the list's field names in these values; -1 when none.
int RowOfValues(const ChoiceList& list, const SettingsValues& values);

// The controls that report mode row `row` (0 to 8) enables and disables, as
// its rule says; none for a row outside the list.
struct ControlEnabling {
  int controlId;
  bool enable;
};
std::vector<ControlEnabling> ReportModeEnabling(int row);

}  // namespace settings
