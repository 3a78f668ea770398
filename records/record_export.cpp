#include "records/record_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>

#include "records/record_fields.h"
#include "records/schema.h"

namespace records {
namespace {

template <typename Item>
QJsonArray ListJson(const UnitRecord& record, const ListTable<Item>& table) {
  QJsonArray items;
  for (const Item& item : record.*table.list) {
    QJsonObject object;
    for (const auto& f : table.fields) object.insert(QLatin1String(f.column), FieldJson(f.get(item)));
    items.append(object);
  }
  return items;
}

template <typename Item>
void ReadList(const QJsonArray& items, const ListTable<Item>& table, UnitRecord* record) {
  for (const QJsonValue& value : items) {
    const QJsonObject object = value.toObject();
    Item item{};
    for (const auto& f : table.fields)
      if (f.set != nullptr) f.set(item, object.value(QLatin1String(f.column)).toVariant());
    (record->*table.list).push_back(std::move(item));
  }
}

// A cell that a spreadsheet would run as a formula (=, +, - or @ first, or a
// tab or CR that it drops before one) gets a leading quote, which it shows
// as text instead.
QString CsvField(QString value) {
  if (!value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front())) value.prepend(QLatin1Char('\''));
  if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r')) &&
      !value.contains(QLatin1Char('\n'))) {
    return value;
  }
  QString quoted = value;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QJsonObject RecordJson(const UnitRecord& record) {
  QJsonObject object;
  for (const UnitField& f : UnitFields()) object.insert(QLatin1String(f.column), FieldJson(f.get(record)));
  ForEachListTable([&](const auto& table) { object.insert(QLatin1String(table.key), ListJson(record, table)); });
  return object;
}

UnitRecord RecordOfJson(const QJsonObject& object) {
  UnitRecord record;
  for (const UnitField& f : UnitFields())
    if (f.set != nullptr) f.set(record, object.value(QLatin1String(f.column)).toVariant());
  ForEachListTable([&](const auto& table) { ReadList(object.value(QLatin1String(table.key)).toArray(), table, &record); });
  return record;
}

std::optional<ExportFormat> ExportFormatOf(const std::string& path) {
  const QString name = QString::fromStdString(path);
  if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) return ExportFormat::Csv;
  if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) return ExportFormat::Json;
  return std::nullopt;
}

std::string CsvText(const std::vector<UnitRecord>& records) {
  QStringList header;
  for (const UnitField& f : UnitFields()) header << QLatin1String(f.column);
  ForEachListTable([&](const auto& table) { header << QLatin1String(table.key); });
  QString text = header.join(QLatin1Char(',')) + QLatin1String("\r\n");
  for (const UnitRecord& record : records) {
    QStringList row;
    for (const UnitField& f : UnitFields()) row << CsvField(FieldText(f.get(record)));
    ForEachListTable([&](const auto& table) {
      row << CsvField(QString::fromUtf8(QJsonDocument(ListJson(record, table)).toJson(QJsonDocument::Compact)));
    });
    text += row.join(QLatin1Char(',')) + QLatin1String("\r\n");
  }
  return text.toStdString();
}

std::string JsonText(const std::vector<UnitRecord>& records) {
  QJsonArray list;
  for (const UnitRecord& record : records) list.append(RecordJson(record));
  QJsonObject top;
  top.insert(QLatin1String("schema_version"), kSchemaVersion);
  top.insert(QLatin1String("records"), list);
  return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteExport(const std::string& path, const std::vector<UnitRecord>& records, std::string* error) {
  const std::optional<ExportFormat> format = ExportFormatOf(path);
  if (!format) {
    *error = "an export file ends in .csv or .json: " + path;
    return false;
  }
  const std::string text = *format == ExportFormat::Csv ? CsvText(records) : JsonText(records);
  // Flushed before the commit: QSaveFile would replace the old file even when
  // the last buffered write, flushed in its commit, fell short (a full disk).
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush() ||
      !file.commit()) {
    *error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace records
