#include "records/record_export.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "records/record_fields.h"
#include "tests/records/csv_reader.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"
#include "tests/support/child_process.h"

namespace {

TEST(RecordExport, CsvHoldsEveryItemOneRowPerUnit) {
  const records::UnitRecord full = SampleRecord(1);
  const records::UnitRecord bare = BareRecord("bare", "", "2026-12-01T09:00:00Z");
  const std::vector<Row> rows = ParseCsv(records::CsvText({full, bare}));
  ASSERT_EQ(rows.size(), 3u);
  const Row& header = rows[0];
  ASSERT_EQ(header.size(), records::UnitFields().size() + 5);
  EXPECT_EQ(header.front(), "id");
  EXPECT_EQ(Row(header.end() - 5, header.end()), (Row{"labels", "cold_starts", "firmware_updates", "settings", "steps"}));
  auto cell = [&](const Row& row, const std::string& column) {
    return row[static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin())];
  };
  EXPECT_EQ(cell(rows[1], "id"), full.id);
  EXPECT_EQ(cell(rows[1], "operator"), "Zoë");
  EXPECT_EQ(cell(rows[1], "module_identity"), "SIEMENS\r\nTC35");  // a line break inside a quoted field
  EXPECT_EQ(cell(rows[1], "label"), full.imei);
  EXPECT_EQ(cell(rows[1], "label_result"), "match");
  EXPECT_EQ(cell(rows[1], "ttff_seconds"), "35");
  EXPECT_EQ(cell(rows[2], "ttff_seconds"), "");  // not known
  EXPECT_EQ(cell(rows[2], "label_result"), "");  // no label compared

  // The lists are JSON arrays in their cells, quotes and commas intact.
  const QJsonArray labels = QJsonDocument::fromJson(QByteArray::fromStdString(cell(rows[1], "labels"))).array();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0].toObject().value("label").toString(), QStringLiteral("A\"B,C"));
  EXPECT_EQ(labels[0].toObject().value("result").toString(), QStringLiteral("mismatch"));
  const QJsonArray updates =
      QJsonDocument::fromJson(QByteArray::fromStdString(cell(rows[1], "firmware_updates"))).array();
  ASSERT_EQ(updates.size(), 2);
  EXPECT_EQ(updates[1].toObject().value("size").toInteger(), 5000000000LL);
  EXPECT_EQ(updates[1].toObject().value("file").toString(), QStringLiteral("/srv/fw/qz381 v2.bin"));
  const QJsonArray settings = QJsonDocument::fromJson(QByteArray::fromStdString(cell(rows[1], "settings"))).array();
  EXPECT_EQ(settings[1].toObject().value("message3").toString(), QStringLiteral("80,apn,u,***,,,\r"));
  EXPECT_EQ(cell(rows[2], "settings"), "[]");
}

// A cell a spreadsheet would run as a formula shows as text: a leading quote.
// The JSON keeps the texts as they are.
TEST(RecordExport, CsvCellsThatWouldBeFormulasBeginWithAQuote) {
  const struct {
    const char* legend;
    std::string label;
    std::string cell;
  } cases[] = {
      {"=", "=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+", "+1234", "'+1234"},
      {"-", "-2+3", "'-2+3"},
      {"@", "@SUM(A1)", "'@SUM(A1)"},
      {"a tab", "\t=1", "'\t=1"},
      {"a CR", "\r=1", "'\r=1"},
      {"anything else stays", "35404=1", "35404=1"},
      {"a quote already", "'=1", "'=1"},
  };
  for (const auto& c : cases) {
    records::UnitRecord r = BareRecord("id", "354043051234567", "2026-12-01T09:00:00Z");
    r.labels = {{"2026-12-01T09:01:00Z", c.label, false}};
    const std::vector<Row> rows = ParseCsv(records::CsvText({r}));
    ASSERT_EQ(rows.size(), 2u) << c.legend;
    const auto column = std::find(rows[0].begin(), rows[0].end(), "label") - rows[0].begin();
    EXPECT_EQ(rows[1][static_cast<std::size_t>(column)], c.cell) << c.legend;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(records::JsonText({r}))).object();
    EXPECT_EQ(json.value("records").toArray()[0].toObject().value("label").toString().toStdString(), c.label)
        << c.legend;
  }
}

TEST(RecordExport, JsonNestsTheListsAndShowsUnknownsAsNull) {
  const records::UnitRecord full = SampleRecord(1);
  const QJsonObject top =
      QJsonDocument::fromJson(QByteArray::fromStdString(records::JsonText({full, BareRecord("b", "", "t")}))).object();
  EXPECT_EQ(top.value("schema_version").toInt(), records::kSchemaVersion);
  const QJsonArray list = top.value("records").toArray();
  ASSERT_EQ(list.size(), 2);
  const QJsonObject first = list[0].toObject();
  EXPECT_EQ(first.value("imei").toString().toStdString(), full.imei);
  EXPECT_EQ(first.value("highest_snr").toInt(), 42);
  EXPECT_EQ(first.value("cold_starts").toArray().size(), 2);
  EXPECT_EQ(first.value("firmware_updates").toArray()[0].toObject().value("result_code").toInt(), -200);
  EXPECT_DOUBLE_EQ(first.value("firmware_updates").toArray()[0].toObject().value("seconds").toDouble(), 3.25);
  EXPECT_TRUE(first.value("settings").toArray()[0].toObject().value("ok").toInt());
  const QJsonObject second = list[1].toObject();
  EXPECT_TRUE(second.value("ttff_seconds").isNull());
  EXPECT_TRUE(second.value("highest_snr").isNull());
  EXPECT_EQ(second.value("labels").toArray().size(), 0);
}

TEST(RecordExport, WritesWholeFilesOrSaysWhyNot) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(records::WriteExport(folder / "Line.CSV", {SampleRecord(1)}, &error)) << error;
  EXPECT_EQ(ParseCsv(ReadWholeFile(folder / "Line.CSV")).size(), 2u);
  EXPECT_FALSE(records::WriteExport(folder / "line.txt", {}, &error));
  EXPECT_NE(error.find(".csv or .json"), std::string::npos);
  EXPECT_FALSE(records::WriteExport(folder / "missing/line.json", {}, &error));
  EXPECT_NE(error.find("missing/line.json"), std::string::npos);
}

}  // namespace
