#include "app/about_dlg.h"

#include <QPushButton>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  BuildDialog(this, AboutDialogTemplate());
  connect(Control<QPushButton>(this, IDOK), &QPushButton::clicked, this, &QDialog::accept);
}
