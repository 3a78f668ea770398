#pragma once
#include <string>

#include "res/resource_ids.h"
#include "settings/choice_lists.h"
#include "settings/settings_view.h"
#include "tests/fuzz/support/require.h"
#include "tests/settings/fake_config.h"

// What holds for the settings values whatever the tracker sent: no field
// holds a character that would end or split its message, and each list of a
// dialog that shows them shows the row its hidden field names.

inline void RequireFieldsFitTheirMessages(const settings::SettingsValues& values) {
  for (const settings::SettingsField& field : settings::AllSettingsFields())
    Require((values.*field.value).find_first_of("\r\n,") == std::string::npos, "no field holds a CR, an LF or a comma");
}

// A list whose codes are its row numbers ("0", "1", ...) follows the first
// character of its field as a digit; any other list follows its whole field.
inline bool CodesAreRowNumbers(const settings::ChoiceList& list) {
  for (std::size_t row = 0; row < list.rows.size(); ++row)
    if (list.rows[row].code != std::to_string(row)) return false;
  return true;
}

// After the values were shown: `before` is how the controls stood until then.
// A report mode that names no row leaves its list and every enabling as they
// were; one that does applies its rules.
inline void RequireListsFollowFields(const FakeControls& before, const FakeControls& after,
                                     const settings::SettingsValues& values) {
  for (const settings::ChoiceList& list : settings::ChoiceLists()) {
    const std::string& field = *FieldValue(values, list.fieldId);
    const int size = static_cast<int>(list.rows.size());
    int row = -1;
    if (CodesAreRowNumbers(list)) {
      if (!field.empty() && field[0] >= '0' && field[0] < '0' + size) row = field[0] - '0';
    } else {
      row = RowOfCode(list, field);
    }
    if (list.listId != res::IDC_COMBO_REPORT_MODE) {
      Require(after.Row(list.listId) == row, "a list shows the row its field names, or none");
      continue;
    }
    FakeControls expected = before;
    if (row >= 0) {
      expected.SelectRow(list.listId, row);
      ApplyReportModeRules(expected, row);
    }
    Require(after.Row(list.listId) == expected.Row(list.listId) && after.enabled == expected.enabled,
            "a report mode that names a row selects it and applies its rules; any other changes nothing");
  }
}

// Shows the values on controls that showed `before`, and checks the lists.
inline void ShowAndRequireListsFollow(const FakeControls& before, const settings::SettingsValues& values) {
  FakeControls after = before;
  settings::ShowValues(after, values);
  RequireListsFollowFields(before, after, values);
}
