// A unit through the bench as a production line runs it: a session, the
// matching label, a firmware update, then the records window shows the unit
// as passed and exports it.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <fstream>

#include "app/records_dlg.h"
#include "records/file_digest.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/firmware/test_image.h"
#include "tests/session/recorded_session.h"
#include "tests/support/child_process.h"
#include "tests/support/context_menu.h"
#include "tests/support/qt_test_env.h"

namespace {

constexpr char kImei[] = "354043051234567";

TEST_F(RecordedSessionTest, UnitThatPassedIsShownAndExported) {
  setenv("TZ", "UTC", 1);
  tzset();
  OpenRecorded();
  const std::string image = folder_ / "qz381.bin";
  std::ofstream(image, std::ios::binary) << TestImage(20000);
  dialog_->SetFirmwareChooser([&](QWidget*) { return QString::fromStdString(image); });
  StartSession();
  scanner_->Scan(kImei);
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  Click(res::IDC_BTN_FIRMWARE_VER);
  ASSERT_TRUE(LogHas("FW:QZ381 V2.05 261001"));
  Click(res::IDC_BTN_START);
  Click(res::IDC_BTN_UPDATE);
  ASSERT_TRUE(WaitUntil([&] { return res::Control<res::RichEditControl>(dialog_.get(), res::IDC_RICH_STATUS)->toPlainText().contains(
                                         "Update Succeed"); },
                        60000));
  ASSERT_TRUE(tracker_->WaitForLoadedImage(5000));

  const std::string csv = folder_ / "line.csv";
  QStringList items;
  bool shown = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* window = dynamic_cast<app::RecordsDlg*>(modal);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->m_tableUnits->rowCount() == 1; }, 10000));
    auto cell = [&](int column) { return window->m_tableUnits->item(0, column)->text(); };
    EXPECT_EQ(cell(0), kImei);
    EXPECT_EQ(cell(1), "match");
    EXPECT_EQ(cell(2), "pass");
    EXPECT_EQ(cell(3), "FW:QZ381 V2.05 261001");
    EXPECT_EQ(cell(5), "bench-1");
    EXPECT_TRUE(SaveScreenshot(window, "records_window_unit"));
    window->m_tableUnits->setCurrentCell(0, 0);
    const QString record = window->m_editRecord->toPlainText();
    EXPECT_TRUE(record.contains("Firmware update 1: ")) << record.toStdString();
    EXPECT_TRUE(record.contains("result_text Update Succeed")) << record.toStdString();
    EXPECT_TRUE(SaveScreenshot(window, "records_window_unit_record"));

    WhenModalOpens([&](QWidget* chooser) {
      auto* files = qobject_cast<QFileDialog*>(chooser);
      ASSERT_NE(files, nullptr);
      if (QWidget* focused = files->focusWidget()) focused->clearFocus();
      files->selectFile(QString::fromStdString(csv));
      QMetaObject::invokeMethod(files, "accept");
    });
    window->m_btnExport->click();
    EXPECT_TRUE(WaitUntil([&] { return window->m_labelState->text().contains("exported"); }, 10000));
    shown = true;
    window->reject();
  });
  PickFromContextMenu(dialog_.get(), QPoint(300, 80), "Records...", &items);
  EXPECT_TRUE(WaitUntil([&] { return shown; }, 30000));
  EXPECT_EQ(items, (QStringList{"Service view", "Records...", QString::fromUtf8("關於 QZ380Test(&A)...")}));

  const records::UnitRecord r = Only();
  EXPECT_EQ(r.verdict, records::kPass) << "the label matched and the update succeeded";
  ASSERT_EQ(r.updates.size(), 1u) << "the update after Stop joined the session's record";
  EXPECT_EQ(r.updates[0].file, image);
  EXPECT_EQ(r.updates[0].size, 20000);
  EXPECT_EQ(r.updates[0].sha256, records::DigestFile(image)->sha256);
  EXPECT_GE(r.updates[0].resultCode, 0);
  EXPECT_EQ(r.updates[0].resultText, "Update Succeed");
  const std::string exported = ReadWholeFile(csv);
  EXPECT_NE(exported.find(r.id), std::string::npos) << exported;
  EXPECT_NE(exported.find(",pass,"), std::string::npos) << exported;
}

}  // namespace
