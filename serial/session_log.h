#pragma once
#include "platform/colorref.h"

namespace serial {

// The session log pane as the serial and GPS logic see it. The main dialog
// implements it; any thread may call it, and the call returns once the text is
// in the pane.
class ISessionLog {
 public:
  virtual void AppendLog(const char* text, int length, platform::COLORREF colour) = 0;

 protected:
  ~ISessionLog() = default;
};

}  // namespace serial
