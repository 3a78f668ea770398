#pragma once
#include <span>
#include <string>

// The five lists that stand for coded fields. A list row shows a text; picking
// it writes the row's code into a hidden field, and the field's code selects
// the row again.

struct ChoiceRow {
  const char* text;
  const char* code;
};

struct ChoiceList {
  int listId;
  int fieldId;                            // the hidden field that holds the code
  std::span<const ChoiceRow> rows;        // in row order
  // A sorted list's row texts in the order the dialog adds them, which its
  // sorting turns into row order; empty for a list filled in row order.
  std::span<const char* const> addedOrder;
};

// The lists in the order the dialog fills them: report mode (1065), report
// method (1066, then 1067: the same rows and field), time zone (1068), report
// format (1069) and echo (1070).
std::span<const ChoiceList> ChoiceLists();

// The list with that ID, or null.
const ChoiceList* FindChoiceList(int listId);

// The row whose code is the text, exactly; -1 when none.
int RowOfCode(const ChoiceList& list, const std::string& code);
