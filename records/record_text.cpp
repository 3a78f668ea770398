#include "records/record_text.h"

#include <QStringList>

#include "records/record_fields.h"
#include "records/utc_time.h"

namespace records {
namespace {

// Line ends in a value (the settings messages end in CR) shown as \r and \n.
QString Visible(QString value) {
  return value.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

template <typename Item>
void AppendList(const UnitRecord& record, const ListTable<Item>& table, QStringList& lines) {
  int number = 0;
  for (const Item& item : record.*table.list) {
    QStringList parts;
    for (const auto& f : table.fields) {
      parts << QStringLiteral("%1 %2").arg(QLatin1String(f.column), Visible(FieldText(f.get(item))));
    }
    lines << QStringLiteral("%1 %2: %3")
                 .arg(QLatin1String(table.title))
                 .arg(++number)
                 .arg(parts.join(QStringLiteral(", ")));
  }
}

}  // namespace

std::string RecordText(const UnitRecord& record) {
  QStringList lines;
  for (const UnitField& f : UnitFields()) {
    lines << QStringLiteral("%1: %2").arg(QLatin1String(f.title), Visible(FieldText(f.get(record))));
  }
  ForEachListTable([&](const auto& table) { AppendList(record, table, lines); });
  return lines.join(QLatin1Char('\n')).toStdString();
}

std::string PassedBeforeText(const std::string& imei, const PassRecord& pass) {
  return "IMEI " + imei + " passed before: " + LocalMinutes(pass.at) + " on " + pass.station;
}

}  // namespace records
