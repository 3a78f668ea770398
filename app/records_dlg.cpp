#include "app/records_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

#include "records/record_export.h"
#include "records/record_text.h"
#include "records/utc_time.h"

namespace app {

namespace {

constexpr int kFilterPauseMs = 300;
const QStringList kColumns = {QStringLiteral("IMEI"),     QStringLiteral("Label"), QStringLiteral("Verdict"),
                              QStringLiteral("Firmware"), QStringLiteral("TTFF"),  QStringLiteral("Station"),
                              QStringLiteral("Time")};

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString Units(std::size_t n) { return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? "unit" : "units")); }

std::string DayStart(const QDate& day) {
  return records::UtcFromUserTime(day.toString(Qt::ISODate).toStdString()).value_or("");
}

}  // namespace

RecordsDlg::RecordsDlg(platform::UiCalls& ui, records::RecordsService& service, QWidget* parent)
    : QDialog(parent), ui_(ui), service_(service), target_(ui.OpenTarget()) {
  setWindowTitle(QStringLiteral("Records"));
  resize(960, 640);

  m_editImei = new QLineEdit;
  m_editImei->setPlaceholderText(QStringLiteral("IMEI or part of it"));
  m_checkDay = new QCheckBox(QStringLiteral("Day:"));
  m_dateDay = new QDateEdit(QDate::currentDate());
  m_dateDay->setCalendarPopup(true);
  m_dateDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  m_dateDay->setEnabled(false);
  m_btnRefresh = new QPushButton(QStringLiteral("Refresh"));
  auto* filter = new QHBoxLayout;
  filter->addWidget(new QLabel(QStringLiteral("IMEI:")));
  filter->addWidget(m_editImei, 1);
  filter->addWidget(m_checkDay);
  filter->addWidget(m_dateDay);
  filter->addWidget(m_btnRefresh);

  m_tableUnits = new QTableWidget(0, static_cast<int>(kColumns.size()));
  m_tableUnits->setHorizontalHeaderLabels(kColumns);
  m_tableUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tableUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tableUnits->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tableUnits->verticalHeader()->hide();
  m_tableUnits->horizontalHeader()->setStretchLastSection(true);
  m_editRecord = new QPlainTextEdit;
  m_editRecord->setReadOnly(true);
  m_editRecord->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The lines of a value of several lines stand under its first.
  m_editRecord->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(m_tableUnits);
  split->addWidget(m_editRecord);
  split->setSizes({400, 240});

  m_labelState = new QLabel;
  m_btnExport = new QPushButton(QStringLiteral("Export CSV..."));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->addButton(m_btnExport, QDialogButtonBox::ActionRole);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_labelState, 1);
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);

  filterPause_.setSingleShot(true);
  filterPause_.setInterval(kFilterPauseMs);
  connect(&filterPause_, &QTimer::timeout, this, &RecordsDlg::Refresh);
  connect(m_editImei, &QLineEdit::textChanged, &filterPause_, qOverload<>(&QTimer::start));
  connect(m_checkDay, &QCheckBox::toggled, this, [this](bool on) {
    m_dateDay->setEnabled(on);
    Refresh();
  });
  connect(m_dateDay, &QDateEdit::dateChanged, this, &RecordsDlg::Refresh);
  connect(m_btnRefresh, &QPushButton::clicked, this, &RecordsDlg::Refresh);
  connect(m_tableUnits, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRecord(row); });
  connect(m_btnExport, &QPushButton::clicked, this, &RecordsDlg::OnExportCsv);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Refresh();
}

RecordsDlg::~RecordsDlg() { ui_.CloseTarget(target_); }

records::RecordFilter RecordsDlg::Filter() const {
  records::RecordFilter filter;
  filter.imeiContains = m_editImei->text().trimmed().toStdString();
  if (m_checkDay->isChecked()) {
    filter.fromUtc = DayStart(m_dateDay->date());
    filter.beforeUtc = DayStart(m_dateDay->date().addDays(1));
  }
  return filter;
}

void RecordsDlg::Refresh() {
  filterPause_.stop();
  records::RecordFilter filter = Filter();
  filter.limit = kShownUnits;
  const int query = ++query_;
  m_labelState->setText(QStringLiteral("Reading records..."));
  service_.Query(filter, [this, target = target_, query](records::QueryAnswer answer) {
    target->Call([&] {
      if (query == query_) ShowUnits(answer);
    });
  });
}

void RecordsDlg::ShowUnits(const records::QueryAnswer& answer) {
  shown_ = answer.records;
  m_tableUnits->setRowCount(0);
  m_editRecord->clear();
  m_tableUnits->setRowCount(static_cast<int>(shown_.size()));
  for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
    const records::UnitRecord& r = shown_[static_cast<std::size_t>(row)];
    const QStringList cells = {Text(r.imei),
                               Text(records::LastLabelResult(r)),
                               Text(r.verdict),
                               Text(r.firmwareVersion),
                               r.ttffSeconds ? QStringLiteral("%1 s").arg(*r.ttffSeconds) : QString(),
                               Text(r.station),
                               Text(records::LocalMinutes(r.startedAt))};
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column == 2) item->setForeground(r.verdict == records::kPass ? QColor(0, 125, 0) : QColor(255, 0, 0));
      m_tableUnits->setItem(row, column, item);
    }
  }
  m_tableUnits->resizeColumnsToContents();
  QString state =
      answer.error.empty() ? Units(shown_.size()) : QStringLiteral("Cannot read the records: ") + Text(answer.error);
  if (shown_.size() == static_cast<std::size_t>(kShownUnits))
    state += QStringLiteral(" (the latest %1)").arg(kShownUnits);
  if (answer.stationOnly) state += QStringLiteral(" - the records server does not answer: this station's records only");
  m_labelState->setText(state);
}

void RecordsDlg::ShowRecord(int row) {
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  m_editRecord->setPlainText(Text(records::RecordText(shown_[static_cast<std::size_t>(row)])));
}

void RecordsDlg::OnExportCsv() {
  QFileDialog chooser(this, QStringLiteral("Export CSV"), QString(), QStringLiteral("CSV Files (*.csv)"));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setDefaultSuffix(QStringLiteral("csv"));
  chooser.selectFile(QStringLiteral("records.csv"));
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const std::string path = chooser.selectedFiles().first().toStdString();
  m_labelState->setText(QStringLiteral("Exporting..."));
  // Every unit the filter selects, not only those shown, oldest first as
  // --records-export writes them, written by the worker; the text to show is
  // made here on this thread.
  records::RecordFilter filter = Filter();
  filter.newestFirst = false;
  service_.Query(filter, [this, target = target_, path](records::QueryAnswer answer) {
    std::string error = answer.error;
    if (error.empty()) records::WriteExport(path, answer.records, &error);
    target->Call([&] {
      QString state = error.empty() ? Units(answer.records.size()) + QStringLiteral(" exported to ") + Text(path)
                                    : QStringLiteral("Export failed: ") + Text(error);
      if (error.empty() && answer.stationOnly)
        state += QStringLiteral(" - this station's records only: the records server does not answer");
      m_labelState->setText(state);
    });
  });
}

}  // namespace app
