#include "app/about_dlg.h"

#include <QPushButton>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"

namespace app {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  res::BuildDialog(this, res::AboutDialogTemplate());
  connect(res::Control<QPushButton>(this, res::IDOK), &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace app
