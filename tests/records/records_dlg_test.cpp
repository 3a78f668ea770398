#include "app/records_dlg.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_test_env.h"

namespace {

class RecordsWindow : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // Five units of 1 December and one of 2 December, newest last.
    for (int i = 1; i <= 5; ++i) units_.push_back(SampleRecord(i));
    units_[3].verdict = records::kFail;
    units_[3].labels.back().matched = false;
    units_.push_back(BareRecord(records::NewRecordId(), "354043059999999", "2026-12-02T08:30:00Z"));
    for (const records::UnitRecord& r : units_) service_.Write(r);
    dialog_ = std::make_unique<app::RecordsDlg>(TestUiCalls(), service_);
    dialog_->show();
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 6; }, 10000)) << State();
  }
  void TearDown() override {
    dialog_.reset();
    service_.RequestStop();
    TestUiCalls().WaitServing(*service_.Worker(), 15000);
  }

  int Rows() const { return dialog_->m_tableUnits->rowCount(); }
  QString Cell(int row, int column) const { return dialog_->m_tableUnits->item(row, column)->text(); }
  std::string State() const { return dialog_->m_labelState->text().toStdString(); }

  TempFolder folder_;
  records::RecordsService service_{{{folder_ / "records.sqlite", std::nullopt}}, nullptr};
  std::vector<records::UnitRecord> units_;
  std::unique_ptr<app::RecordsDlg> dialog_;
};

TEST_F(RecordsWindow, ListsTheLatestUnitsFirst) {
  EXPECT_EQ(dialog_->windowTitle(), "Records");
  QStringList headers;
  for (int c = 0; c < dialog_->m_tableUnits->columnCount(); ++c)
    headers << dialog_->m_tableUnits->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, (QStringList{"IMEI", "Label", "Verdict", "Firmware", "TTFF", "Station", "Time"}));
  EXPECT_EQ(Cell(0, 0), "354043059999999");
  EXPECT_EQ(Cell(0, 1), "");  // no label compared
  EXPECT_EQ(Cell(0, 4), "");  // no fix
  EXPECT_EQ(Cell(0, 6), "2026-12-02 08:30");
  const records::UnitRecord& fifth = units_[4];
  EXPECT_EQ(Cell(1, 0).toStdString(), fifth.imei);
  EXPECT_EQ(Cell(1, 1), "match");
  EXPECT_EQ(Cell(1, 2), "pass");
  EXPECT_EQ(Cell(1, 3), "FW:QZ381 V2.05 261001");
  EXPECT_EQ(Cell(1, 4), "35 s");
  EXPECT_EQ(Cell(1, 5), "station-3");
  EXPECT_EQ(Cell(1, 6), "2026-12-01 10:05");
  EXPECT_EQ(Cell(2, 1), "mismatch");
  EXPECT_EQ(Cell(2, 2), "fail");
  EXPECT_EQ(State(), "6 units");
  EXPECT_TRUE(SaveScreenshot(dialog_.get(), "records_window"));
}

TEST_F(RecordsWindow, FiltersByImeiPartAndByDay) {
  dialog_->m_editImei->setText("05000000");  // typed: one query once typing pauses
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 5; }, 5000)) << State();
  dialog_->m_editImei->setText("0500000");
  dialog_->m_editImei->setText("0000003");
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }, 5000)) << State();
  EXPECT_EQ(Cell(0, 0).toStdString(), units_[2].imei);

  dialog_->m_editImei->clear();
  dialog_->m_dateDay->setDate(QDate(2026, 12, 2));
  dialog_->m_checkDay->setChecked(true);
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 1 && Cell(0, 0) == "354043059999999"; }, 5000)) << State();
  dialog_->m_dateDay->setDate(QDate(2026, 12, 3));
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 0; }, 5000)) << State();
  EXPECT_EQ(State(), "0 units");
}

TEST_F(RecordsWindow, AClickShowsTheWholeRecord) {
  dialog_->m_tableUnits->setCurrentCell(1, 0);
  const QString text = dialog_->m_editRecord->toPlainText();
  const records::UnitRecord& r = units_[4];
  for (const std::string& part : std::vector<std::string>{
           "Record: " + r.id, "IMEI: " + r.imei, "Operator: Zoë", "Best fix: 3D",
           // a text of several lines as lines, each under the first; a closing line end is none
           "\nGSM module: SIEMENS\n            TC35\n",
           std::string("Label 1: at 2026-12-01T10:01:00Z, label A\"B,C, result mismatch"),
           std::string("Firmware update 2: at 2026-12-01T10:06:00Z, file /srv/fw/qz381 v2.bin, size 5000000000"),
           std::string(
               "Settings 1: at 2026-12-01T10:07:00Z, kind load, ok 1, result OK, message1 1,3,30,, message2 ,,,,")}) {
    EXPECT_TRUE(text.contains(QString::fromStdString(part))) << part << "\n" << text.toStdString();
  }
  EXPECT_TRUE(SaveScreenshot(dialog_.get(), "records_window_record"));
}

TEST_F(RecordsWindow, ExportsEveryUnitTheFilterSelects) {
  dialog_->m_editImei->setText("3540430500000");
  ASSERT_TRUE(WaitUntil([&] { return Rows() == 5; }, 5000)) << State();
  const std::string path = folder_ / "line.csv";
  QString title;
  WhenModalOpens([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    title = chooser->windowTitle();
    if (QWidget* focused = chooser->focusWidget()) focused->clearFocus();
    chooser->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(chooser, "accept");
  });
  dialog_->m_btnExport->click();
  EXPECT_EQ(title, "Export CSV");
  ASSERT_TRUE(WaitUntil([&] { return dialog_->m_labelState->text().contains("exported"); }, 10000)) << State();
  EXPECT_EQ(State(), "5 units exported to " + path);
  const std::string csv = ReadWholeFile(path);
  for (int i = 0; i < 5; ++i) EXPECT_NE(csv.find(units_[static_cast<std::size_t>(i)].id), std::string::npos);
  EXPECT_EQ(csv.find("354043059999999"), std::string::npos);
}

}  // namespace
