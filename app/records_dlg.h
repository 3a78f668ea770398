#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <vector>

#include "platform/ui_calls.h"
#include "records/records_service.h"

namespace app {

// The "Records..." window: the latest units in a table, a filter by IMEI (or
// part of it) and by day, the whole record of the unit picked, and "Export
// CSV..." of every unit the filter selects. The records worker does the
// reading and the export; its answers reach the window through its call
// target, so the window never waits for a database.
class RecordsDlg : public QDialog {
 public:
  // How many of the latest units the table shows.
  static constexpr int kShownUnits = 500;

  RecordsDlg(platform::UiCalls& ui, records::RecordsService& service, QWidget* parent = nullptr);
  ~RecordsDlg() override;

  QLineEdit* m_editImei = nullptr;
  QCheckBox* m_checkDay = nullptr;
  QDateEdit* m_dateDay = nullptr;
  QPushButton* m_btnRefresh = nullptr;
  QTableWidget* m_tableUnits = nullptr;
  QPlainTextEdit* m_editRecord = nullptr;
  QLabel* m_labelState = nullptr;
  QPushButton* m_btnExport = nullptr;

  // Asks the worker for the units the filter selects; the table follows when it answers.
  void Refresh();

 private:
  records::RecordFilter Filter() const;
  void ShowUnits(const records::QueryAnswer& answer);
  void ShowRecord(int row);
  void OnExportCsv();

  platform::UiCalls& ui_;
  records::RecordsService& service_;
  const platform::UiCalls::TargetHandle target_;
  QTimer filterPause_;  // a query once typing pauses, not one per key
  int query_ = 0;       // the latest query asked; older answers are dropped
  std::vector<records::UnitRecord> shown_;
};

}  // namespace app
