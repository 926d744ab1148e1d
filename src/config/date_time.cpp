/*
 * Thin wrappers over QDateTime for day arithmetic and for the fixed text formats used in files and
 * the database.
 */
#include "config/date_time.h"

QDateTime DaysBefore(const QDateTime& when, int days) { return when.addDays(-days); }

double DateTimeDifference(const QDateTime& a, const QDateTime& b) {
  // Compare as wall-clock times, as day counts of local time do.
  const QDateTime wa(a.date(), a.time(), Qt::UTC);
  const QDateTime wb(b.date(), b.time(), Qt::UTC);
  return static_cast<double>(wb.msecsTo(wa)) / 86400000.0;
}

QString FormatDate(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd")); }
QString FormatDateTime(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString FormatCompactMinute(const QDateTime& when) { return when.toString(QStringLiteral("yyyyMMddHHmm")); }
