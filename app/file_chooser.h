#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace app {

// Asks the user for a file: the path chosen, or an empty one when the user
// cancelled. The main dialog shows Qt's file dialogs through these; tests put
// their own answers in their place.
using FileChooser = std::function<QString(QWidget* owner)>;

// The Update button's: "Open a firmware file for QZ380", an existing file,
// filters "Firmware Files (*.bin)" and "All Files (*.*)".
QString ChooseFirmwareImage(QWidget* owner);

// "Save log...": a new or existing text file.
QString ChooseLogFile(QWidget* owner);

}  // namespace app
