#pragma once
#include <QDialog>

namespace app {

// The About box (dialog 100).
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace app
