#include "records/utc_time.h"

#include <QDateTime>

namespace records {
namespace {

std::string RecordTime(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")).toStdString();
}

}  // namespace

std::string UtcNow() { return RecordTime(QDateTime::currentDateTimeUtc()); }

std::optional<std::string> UtcFromUserTime(const std::string& text) {
  QString value = QString::fromStdString(text).trimmed();
  const QDate date = QDate::fromString(value, Qt::ISODate);
  if (date.isValid() && value.size() == 10) return RecordTime(date.startOfDay());
  value.replace(QLatin1Char(' '), QLatin1Char('T'));
  // Without a zone Qt reads the time as local, with "Z" or an offset in that zone.
  const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
  if (!time.isValid() || !value.contains(QLatin1Char('T'))) return std::nullopt;
  return RecordTime(time);
}

std::string LocalMinutes(const std::string& utc) {
  QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
  if (!time.isValid()) return utc;
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

}  // namespace records
