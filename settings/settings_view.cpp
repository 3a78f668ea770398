#include "settings/settings_view.h"

#include "res/resource_ids.h"
#include "settings/choice_lists.h"

namespace settings {

namespace {

// The lists whose hidden field message k carries.
template <typename Take>
std::vector<int> ListsOf(int k, Take take) {
  std::vector<int> ids;
  for (const ChoiceList& list : ChoiceLists()) {
    if (FieldOfControl(list.fieldId)->message == k && take(list)) ids.push_back(list.listId);
  }
  return ids;
}

std::vector<int> FieldControls(int k) {
  std::vector<int> ids;
  for (const SettingsField& field : MessageFields(k)) ids.push_back(field.controlId);
  return ids;
}

}  // namespace

SettingsValues ValuesShown(IConfigControls& controls) {
  SettingsValues values;
  for (const SettingsField& field : AllSettingsFields()) values.*field.value = controls.GetText(field.controlId);
  return values;
}

void ShowValues(IConfigControls& controls, const SettingsValues& values) {
  for (const SettingsField& field : AllSettingsFields()) controls.SetText(field.controlId, values.*field.value);
  SyncChoiceLists(controls, values);
}

void SyncChoiceLists(IConfigControls& controls, const SettingsValues& values) {
  for (const ChoiceList& list : ChoiceLists()) {
    const int row = RowOfValues(list, values);
    if (list.listId != res::IDC_COMBO_REPORT_MODE) {
      controls.SelectRow(list.listId, row);
    } else if (row >= 0) {
      controls.SelectRow(list.listId, row);
      ApplyReportModeRules(controls, row);
    }
  }
}

void ApplyReportModeRules(IConfigControls& controls, int row) {
  for (const ControlEnabling& e : ReportModeEnabling(row)) controls.EnableControl(e.controlId, e.enable);
}

void ApplyListSelection(IConfigControls& controls, int listId, int row) {
  const ChoiceList* list = FindChoiceList(listId);
  if (list == nullptr || row < 0 || row >= static_cast<int>(list->rows.size())) return;
  controls.SetText(list->fieldId, list->rows[row].code);
  switch (listId) {
    case res::IDC_COMBO_REPORT_MODE: ApplyReportModeRules(controls, row); break;
    case res::IDC_COMBO_REPORT_METHOD: controls.SelectRow(res::IDC_COMBO_SOS_REPORT_METHOD, row); break;
    case res::IDC_COMBO_SOS_REPORT_METHOD: controls.SelectRow(res::IDC_COMBO_REPORT_METHOD, row); break;
    default: break;
  }
}

std::vector<int> GroupControls(int k) {
  std::vector<int> ids = FieldControls(k);
  for (int id : ListsOf(k, [](const ChoiceList& l) { return l.inFieldGroup; })) ids.push_back(id);
  return ids;
}

std::vector<int> GroupClearedControls(int k) {
  std::vector<int> ids = FieldControls(k);
  for (int id : ListsOf(k, [](const ChoiceList& l) { return l.clearedWithFields; })) ids.push_back(id);
  return ids;
}

}  // namespace settings
