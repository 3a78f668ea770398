#pragma once
#include <cstdint>
#include <mutex>

#include "serial/session_log.h"

// Edit boxes of the main dialog that the line dispatch writes, by control ID.
enum GpsDialogBox : int {
  kBoxGpsVersion = 1011,   // the receiver's "Version:" text
  kBoxGpsVersion2 = 1012,  // its "Version2:" text and the MediaTek firmware text
  kBoxKeyCount = 1014,
  kBoxVibrationCount = 1015,
  kBoxImei = 1020,
};

// A rectangle in dialog client pixels.
struct PanelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  bool IsAllZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// The status panel's rectangle: all zero until the first paint of the panel
// sets it on the user-interface thread; the reader thread reads it to ask for
// repaints.
class SharedPanelRect {
 public:
  PanelRect Get() const {
    std::lock_guard guard(lock_);
    return rect_;
  }
  void Set(const PanelRect& rect) {
    std::lock_guard guard(lock_);
    rect_ = rect;
  }

 private:
  mutable std::mutex lock_;
  PanelRect rect_;
};

extern SharedPanelRect g_panelRect;

// What the line dispatch needs from the main dialog. Called on the reader
// thread; each call returns once the dialog has done it (the repaint requests
// only need to be queued).
class IGpsDialog : public virtual ISessionLog {
 public:
  // Sets the window text of one of the boxes above to a NUL-terminated text.
  virtual void SetBoxText(int controlId, const char* text) = 0;
  // Invalidates the whole client area, with erasing.
  virtual void InvalidateWholeWindow() = 0;
  // Invalidates this rectangle of the client area only, with erasing.
  virtual void InvalidatePanel(const PanelRect& rect) = 0;

 protected:
  ~IGpsDialog() = default;
};
