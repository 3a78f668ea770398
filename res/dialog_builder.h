#pragma once
#include <QAction>
#include <QDialog>
#include <QMenuBar>
#include <QWidget>
#include <vector>

#include "res/dialog_templates.h"

namespace res {

// Creates a template's controls in a dialog, in template order (tab order, and
// stacking order with the first on top), at its pixel geometry, with its texts
// and initial states, and gives the dialog its caption, fixed client size and
// window flags. A template's menu becomes a menu bar at the top, the controls
// below it at their places. Each control with an ID can be found with
// FindControl, each menu command with FindCommand.
void BuildDialog(QDialog* dialog, const DialogTemplate& dialogTemplate);

// Creates one control in a dialog at its pixel place in the dialog units of
// `units`, with its text and initial state, at the top of the stacking order.
QWidget* AddControl(QDialog* dialog, const DialogTemplate& units, const ControlTemplate& control);

// The controls BuildDialog made from the template, in template order.
std::vector<QWidget*> TemplateControls(const QWidget* dialog);

// Stacks the controls with the first on top, as a template orders them.
void StackInOrder(const std::vector<QWidget*>& controls);

// The control with that ID, or null. Controls with the ID -1 are not found.
QWidget* FindControl(const QWidget* dialog, int controlId);

// The menu command with that ID, or null.
QAction* FindCommand(const QWidget* dialog, int commandId);
// The dialog's menu bar, or null.
QMenuBar* DialogMenuBar(const QWidget* dialog);

template <typename T>
T* Control(const QWidget* dialog, int controlId) {
  return qobject_cast<T*>(FindControl(dialog, controlId));
}

// A dialog-unit rectangle of the template in pixels.
QRect PixelRect(const DialogTemplate& dialogTemplate, int x, int y, int cx, int cy);
// Where a control of the template stands, in pixels.
QRect ControlRect(const DialogTemplate& dialogTemplate, const ControlTemplate& control);

// Icon 128 and bitmap 130.
QIcon ApplicationIcon();
QPixmap SkyViewBitmap();

}  // namespace res
