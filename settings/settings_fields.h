#pragma once
#include <span>
#include <string>

// The tracker's settings: 31 text fields, held by the configuration dialog's
// controls and carried as four comma-separated messages.

// The dialog's controls as the settings logic reads and writes them, by
// control ID. Implemented on the dialog's thread; every call acts at once.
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

constexpr int kMessageCount = 4;

// A field: its key in the settings file and the edit that holds its value.
struct SettingsField {
  const char* name;
  int controlId;
};

// The fields of message k (1 to 4), in position order.
std::span<const SettingsField> MessageFields(int k);

// The controls that Set and Load enable and disable together for message k's
// group, and those that Load empties for it.
std::span<const int> GroupControls(int k);
std::span<const int> GroupClearedControls(int k);
