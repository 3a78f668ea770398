#pragma once
#include <functional>

#include "settings/settings_fields.h"

// The configuration dialog as its listener and its workers reach it, from
// their own threads.
class IConfigLink {
 public:
  // Runs fn with the dialog's controls on the dialog's thread and returns once
  // it has run; false, without running it, once the dialog has closed. A whole
  // message is composed or applied in one such call.
  virtual bool WithControls(const std::function<void(IConfigControls&)>& fn) = 0;
  // Tells the dialog that a Set or a Load has ended; returns without waiting
  // for the dialog to act on it.
  virtual void PostSaveDone() = 0;

 protected:
  ~IConfigLink() = default;
};
