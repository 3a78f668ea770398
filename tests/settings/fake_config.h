#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "settings/choice_lists.h"
#include "settings/config_link.h"
#include "settings/settings_fields.h"

// The configuration dialog's controls as plain data, for the settings logic
// without a window. A list row outside its list reads as no selection (-1);
// Row() is -2 for a list never selected and Enabled() "-" for a control
// never enabled or disabled.
class FakeControls : public IConfigControls {
 public:
  std::string GetText(int controlId) override { return texts[controlId]; }
  void SetText(int controlId, const std::string& text) override {
    texts[controlId] = text;
    writes.push_back(controlId);
  }
  void SelectRow(int listId, int row) override {
    const int size = static_cast<int>(FindChoiceList(listId)->rows.size());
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

// The dialog as its threads reach it, with fake controls: every call runs at
// once on the caller's thread, one at a time.
class FakeLink : public IConfigLink {
 public:
  bool WithControls(const std::function<void(IConfigControls&)>& fn) override {
    std::lock_guard guard(lock_);
    fn(controls_);
    return true;
  }
  void PostSaveDone() override { saveDone.Set(); }

  // Looks at the controls, safely while the threads run.
  template <typename F>
  auto Read(F fn) {
    std::lock_guard guard(lock_);
    return fn(controls_);
  }
  std::string Text(int controlId) {
    return Read([&](FakeControls& c) { return c.texts[controlId]; });
  }

  platform::Event saveDone{platform::Event::Kind::ManualReset};

 private:
  std::mutex lock_;
  FakeControls controls_;
};
