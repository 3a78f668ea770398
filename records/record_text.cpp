#include "records/record_text.h"

#include <QRegularExpression>
#include <QStringList>

#include "records/record_fields.h"
#include "records/utc_time.h"

namespace records {
namespace {

// A value of several lines (the GSM module's identification) as lines of
// its own, each after the first indented by `indent` spaces so that it stands
// under the first; a line end closing the value (the settings messages end
// in CR) is no line of its own.
QString Lines(const QString& value, qsizetype indent) {
  static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = value.split(kLineEnd);
  while (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  return lines.join(QLatin1Char('\n') + QString(indent, QLatin1Char(' ')));
}

template <typename Item>
void AppendList(const UnitRecord& record, const ListTable<Item>& table, QStringList& lines) {
  int number = 0;
  for (const Item& item : record.*table.list) {
    const QString head = QStringLiteral("%1 %2: ").arg(QLatin1String(table.title)).arg(++number);
    QStringList parts;
    for (const auto& f : table.fields) {
      parts << QStringLiteral("%1 %2").arg(QLatin1String(f.column), Lines(FieldText(f.get(item)), head.size()));
    }
    lines << head + parts.join(QStringLiteral(", "));
  }
}

}  // namespace

std::string RecordText(const UnitRecord& record) {
  QStringList lines;
  for (const UnitField& f : UnitFields()) {
    const QString head = QLatin1String(f.title) + QLatin1String(": ");
    lines << head + Lines(FieldText(f.get(record)), head.size());
  }
  ForEachListTable([&](const auto& table) { AppendList(record, table, lines); });
  return lines.join(QLatin1Char('\n')).toStdString();
}

std::string PassedBeforeText(const std::string& imei, const PassRecord& pass) {
  return "IMEI " + imei + " passed before: " + LocalMinutes(pass.at) + " on " + pass.station;
}

}  // namespace records
