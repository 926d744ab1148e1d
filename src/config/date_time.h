#pragma once
// Date-time helpers shared by the settings and the call log. Times are local.

#include <QDateTime>
#include <QString>

// The date-time `days` days earlier, at the same time of day.
QDateTime DaysBefore(const QDateTime& when, int days);

// a minus b, in days (fractions for the time of day).
double DateTimeDifference(const QDateTime& a, const QDateTime& b);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" and "yyyymmddhhnn" as the files and the database hold them.
QString FormatDate(const QDateTime& when);
QString FormatDateTime(const QDateTime& when);
QString FormatCompactMinute(const QDateTime& when);
