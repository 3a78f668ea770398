#pragma once
#include <span>

#include "res/dialog_templates.h"

// The service view: a second layout of the main dialog (102) for the bench,
// which shows every control of the template, the status panel whole in its
// own area and the session log, with a few controls of its own. Positions and
// sizes are in dialog units of dialog 102.

namespace res {

// The controls only the service view has.
constexpr int IDC_BTN_SAVE_LOG = 1026;
constexpr int IDC_BTN_CLEAR_LOG = 1027;
constexpr int IDC_STATIC_LOG_SAVED = 1028;  // what the last "Save log..." did

// Where the view puts a control of dialog 102: a control with an ID is named
// by it, a static one (ID -1) by its text. The view shows it unless it is
// hidden here; its static texts are shown enabled, as labels of what is there.
struct ControlPlacement {
  int id;
  const char* text;
  int x, y, cx, cy;
  bool hidden = false;
};

// The view's height may change: what reaches below minCy (the session log
// and its group) keeps its distance to the lower edge, everything else its
// place. minCy is the least height, every other control whole above it.
struct ViewTemplate {
  int cx, cy;                                    // client area as it opens on a screen with room
  int minCy;                                     // the least client height
  std::span<const ControlPlacement> placements;  // every control of dialog 102
  std::span<const ControlTemplate> controls;     // the view's own, in stacking order
  int panelX, panelY, panelCx, panelCy;          // the status panel's area
};

const ViewTemplate& ServiceViewTemplate();

}  // namespace res
