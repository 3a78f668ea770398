#pragma once
#include <functional>
#include <map>
#include <string>

#include "settings/settings_fields.h"

// The settings fields as plain texts, without a window: for checking a
// profile and for a Set run from the command line. List rows and enabling
// have no place here; a list's edit part reads as empty.
class FieldTexts : public IConfigControls {
 public:
  // Told of every text set, on the setting thread.
  using Shown = std::function<void(int controlId, const std::string& text)>;
  explicit FieldTexts(Shown shown = {}) : shown_(std::move(shown)) {}

  std::string GetText(int controlId) override;
  void SetText(int controlId, const std::string& text) override;
  void SelectRow(int, int) override {}
  void EnableControl(int, bool) override {}

 private:
  std::map<int, std::string> texts_;
  const Shown shown_;
};
