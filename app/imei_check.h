#pragma once
#include <string>

#include "serial/session_log.h"

// The main dialog as the IMEI comparison sees it.
class IImeiCheckView : public virtual ISessionLog {
 public:
  virtual void SetSerialNoText(const std::string& text) = 0;  // box 1022
  virtual std::string ImeiText() = 0;                          // box 1020
  virtual void SetImeiState(int state) = 0;
  virtual void InvalidateWholeWindow() = 0;

 protected:
  ~IImeiCheckView() = default;
};

// What a comparison compared, and how it came out.
struct ImeiComparison {
  std::string label;  // without its line end
  std::string imei;
  bool matched = false;
};

// Compares a scanned or typed label (trailing line feeds, then carriage
// returns, removed) with the IMEI the tracker reported: "CORRECT !!!" in blue
// and state 1 when equal, "ERROR !!!" in red and state 2 otherwise (an empty
// label or IMEI never matches), then the whole window is repainted so the
// IMEI box shows the colour.
ImeiComparison CheckImei(IImeiCheckView& view, const char* text);
