#pragma once
#include <map>
#include <string>
#include <vector>

#include "settings/choice_lists.h"
#include "settings/settings_view.h"

// The configuration dialog's controls as plain data, for showing values
// without a window. A list row outside its list reads as no selection (-1);
// Row() is -2 for a list never selected and Enabled() "-" for a control
// never enabled or disabled.
class FakeControls : public settings::IConfigControls {
 public:
  std::string GetText(int controlId) override { return texts[controlId]; }
  void SetText(int controlId, const std::string& text) override {
    texts[controlId] = text;
    writes.push_back(controlId);
  }
  void SelectRow(int listId, int row) override {
    const int size = static_cast<int>(settings::FindChoiceList(listId)->rows.size());
    rows[listId] = row >= 0 && row < size ? row : -1;
  }
  void EnableControl(int controlId, bool enable) override { enabled[controlId] = enable; }

  int Row(int listId) const { return rows.count(listId) ? rows.at(listId) : -2; }
  std::string Enabled(int controlId) const { return enabled.count(controlId) ? (enabled.at(controlId) ? "on" : "off") : "-"; }

  std::map<int, std::string> texts;
  std::map<int, int> rows;
  std::map<int, bool> enabled;
  std::vector<int> writes;  // the controls written, in order
};

// Values with the given fields set, by control ID.
inline settings::SettingsValues ValuesWith(const std::map<int, std::string>& fields) {
  settings::SettingsValues values;
  for (const auto& [id, text] : fields) *settings::FieldValue(values, id) = text;
  return values;
}
