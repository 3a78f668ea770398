#pragma once
#include <QDialog>

// The About box (dialog 100).
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
