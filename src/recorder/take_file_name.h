#pragma once
// Names of take files: "<folder>/yyyymmdd_hhnnss_NNNNNN.wav" from the start time and the take
// counter modulo 10000. A name that is already taken is never reused: "_1", "_2", ... are added
// before ".wav" until the name is free.

#include <QDateTime>
#include <QString>

QString TakeFilePath(const QString& folder, const QDateTime& start, int file_counter);
// The first of those names not taken, from the `first_suffix`th on (0: the name without a suffix).
QString FreeTakeFilePath(const QString& folder, const QDateTime& start, int file_counter, int first_suffix = 0);
