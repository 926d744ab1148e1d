/*
 * Builds take file paths from a folder, a start time and a counter. FreeTakeFilePath probes the
 * file system for the first of those names that does not exist yet.
 */
#include "recorder/take_file_name.h"

#include <QFileInfo>

#include <algorithm>

namespace {
QString Join(const QString& folder, const QString& name) {
  // An empty folder gives a bare name, and a trailing slash is not doubled.
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}
QString Stem(const QDateTime& start, int file_counter) {
  // The counter is reduced modulo 10000 and padded to six digits, e.g. 123456 becomes "003456".
  return start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QString::asprintf("_%06d", file_counter % 10000);
}
}  // namespace

QString TakeFilePath(const QString& folder, const QDateTime& start, int file_counter) {
  return Join(folder, Stem(start, file_counter) + QStringLiteral(".wav"));
}

QString FreeTakeFilePath(const QString& folder, const QDateTime& start, int file_counter, int first_suffix) {
  const auto name = [&](int n) {
    return n == 0 ? TakeFilePath(folder, start, file_counter)
                  : Join(folder, Stem(start, file_counter) + QStringLiteral("_%1.wav").arg(n));
  };
  // A negative first_suffix counts as 0. Each suffix is tried in turn until no file or folder has
  // that name.
  int n = std::max(0, first_suffix);
  while (QFileInfo::exists(name(n))) ++n;
  return name(n);
}
