#include <gtest/gtest.h>

#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "settings/config_dlg.h"
#include "tests/support/qt_test_env.h"

namespace {

TEST(ConfigDialog, Screenshot) {
  CConfigDlg dialog(TestUiCalls());
  WhenModalOpens([](QWidget* modal) {
    SaveScreenshot(modal, "config_dialog_empty");
    QImage img = modal->grab().toImage();
    for (int id : {1065,1066,1067,1068,1069,1070}) { auto* c = Control<QComboBox>(modal, id); QPoint p = c->geometry().topLeft() + QPoint(10, 10); qDebug() << id << c->isEnabled() << c->geometry() << QColor(img.pixel(p)).name() << c->lineEdit()->geometry(); }
    QMenuBar* bar = DialogMenuBar(modal);
    qDebug() << bar->geometry() << bar->actionGeometry(bar->actions()[0]) << bar->actionGeometry(bar->actions()[1]);
    QMenuBar other; other.addMenu("File"); qDebug() << other.sizeHint();
    QMenu* m = bar->actions()[0]->menu(); m->popup(QPoint(0,0)); for (QAction* a : m->actions()) qDebug() << "item" << m->actionGeometry(a);
    QMenu n; n.addAction("Load"); n.popup(QPoint(0,0)); qDebug() << "normal" << n.actionGeometry(n.actions()[0]); n.hide(); m->hide();
    Control<QPushButton>(modal, IDC_BTN_EXIT)->click();
  });
  dialog.RunModal(nullptr);
}

}  // namespace
