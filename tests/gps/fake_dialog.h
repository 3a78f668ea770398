#pragma once
#include <map>
#include <string>
#include <vector>

#include "gps/gps_dialog.h"

// The main dialog as the line dispatch sees it, recording every call.
class FakeDialog : public IGpsDialog {
 public:
  struct Log {
    std::string text;
    COLORREF colour;
    friend bool operator==(const Log&, const Log&) = default;
  };
  void AppendLog(const char* text, int length, COLORREF colour) override {
    logs.push_back({std::string(text, static_cast<std::size_t>(length)), colour});
  }
  void SetBoxText(int controlId, const char* text) override { boxes[controlId] = text; }
  void InvalidateWholeWindow() override { ++wholeRepaints; }
  void InvalidatePanel(const PanelRect& rect) override { panelRepaints.push_back(rect); }

  std::string Box(int id) const {
    auto it = boxes.find(id);
    return it == boxes.end() ? "<unset>" : it->second;
  }

  std::vector<Log> logs;
  std::map<int, std::string> boxes;
  int wholeRepaints = 0;
  std::vector<PanelRect> panelRepaints;
};
