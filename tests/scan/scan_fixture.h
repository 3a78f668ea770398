#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/support/qt_test_env.h"

// A main dialog whose port list holds exactly the given items, none selected
// unless told, and its Scan button.
class ScanFixture : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearPortAliases(); }

  void Ports(const QStringList& items, int selected = -1) {
    dialog_ = std::make_unique<app::CMainDlg>(TestUiCalls(), app::ExtraPorts{});
    PortList()->clear();
    PortList()->addItems(items);
    PortList()->setCurrentIndex(selected);
    dialog_->show();
  }
  // Presses Scan, lets `during` look at the dialog while it runs, then OK.
  void Scan(const std::function<void(QDialog*)>& during) {
    WhenModalOpens([&](QWidget* modal) {
      auto* scan = qobject_cast<QDialog*>(modal);
      ASSERT_NE(scan, nullptr);
      during(scan);
      res::Control<QPushButton>(scan, res::IDOK)->click();
    });
    res::Control<QPushButton>(dialog_.get(), res::IDC_BTN_SCAN)->click();
  }
  QComboBox* PortList() const { return res::Control<QComboBox>(dialog_.get(), res::IDC_COMBO_PORT); }
  static QStringList Lines(QDialog* scan) {
    QStringList lines;
    auto* list = res::Control<QListWidget>(scan, res::IDC_LIST_SCAN_PORTS);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  static QString Status(QDialog* scan) { return res::Control<QLabel>(scan, res::IDC_STATIC_SCAN_STATE)->text(); }
  static bool Completes(QDialog* scan) {
    return WaitUntil([&] { return Status(scan) == "Complete Scan."; }, 10000);
  }

  std::unique_ptr<app::CMainDlg> dialog_;
};
