/*
 * Decides whether a backup is due, where backups go and how many are kept, and makes one.
 * MakeBackup creates the folder and clears stale ".part" files. It then picks an unused
 * timestamped name, backs up with database credentials only in client-server mode, and prunes
 * older backups only after success. Failures come back as user text in BackupOutcome. The name
 * format makes name order match creation time, and pruning depends on that.
 */
#include "db/scheduled_backup.h"

#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "db/connection_string.h"
#include "db/db_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace db {
namespace {

const QString kPrefix = QStringLiteral("vespermallowdb-");
const QString kSuffix = QStringLiteral(".fbk");

}  // namespace

bool BackupDue(const OfficeProfile& profile, const QDate& today) {
  // Zero turns automatic backup off.
  if (profile.is_end_autobackup == 0) return false;
  const QDate last = QDate::fromString(profile.backup_lastdate.text(),
                                       QStringLiteral("yyyy-MM-dd"));
  if (!last.isValid()) return true;
  // A negative backup_days counts as 0, so a backup is due every time. A last date later than
  // today gives negative days and is not due.
  return last.daysTo(today) >= std::max(0, profile.backup_days);
}

bool BackupDateStamped() {
  const IniFile ini(MainSettingsPath());
  const auto value = ini.Value("USER_INFO", "backup_lastdate");
  // A key that is present but empty counts as never stamped.
  return value && !value->empty();
}

int BackupsToKeep() {
  const IniFile ini(AppPath(QStringLiteral("System"), QStringLiteral("vespermallow.ini")));
  // Zero or negative settings still keep one backup.
  return std::max(1, ini.ReadInteger("USER_INFO", "backup_keep", kDefaultBackupsKept));
}

QString BackupFolder() { return AppPath(QStringLiteral("Backup"), std::nullopt) + QLatin1Char('/'); }

QStringList PruneBackups(const QString& folder, int keep) {
  // Sorted by name, oldest first, because of the yyyyMMdd-HHmmss stamp; a "_n" name sorts after
  // its plain twin, as '.' comes before '_'.
  QStringList names = QDir(folder).entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
  QStringList removed;
  while (names.size() > std::max(1, keep)) {
    // The name is taken off the list even when removal fails, so the loop always ends.
    const QString path = QDir(folder).filePath(names.takeFirst());
    if (QFile::remove(path)) removed << path;
  }
  return removed;
}

void RemoveAbandonedBackups(const QString& folder) {
  // Staleness is judged by last modification, one hour back from now.
  const QDateTime hour_ago = QDateTime::currentDateTime().addSecs(-3600);
  const QDir dir(folder);
  for (const QFileInfo& part : dir.entryInfoList({kPrefix + QStringLiteral("*") + kSuffix + QStringLiteral(".part")}, QDir::Files))
    if (part.lastModified() < hour_ago) QFile::remove(part.filePath());
}

BackupOutcome MakeBackup(const DatabaseLocation& location, const QString& folder, int keep, BackupProgress* progress) {
  BackupOutcome outcome;
  if (!QDir().mkpath(folder)) {
    outcome.error = QStringLiteral("백업 폴더를 만들 수 없습니다: %1").arg(folder);
    return outcome;
  }
  RemoveAbandonedBackups(folder);
  QString name = kPrefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString path = QDir(folder).filePath(name + kSuffix);
  // A second backup within the same second gets "_1", then "_2" and so on.
  for (int n = 1; QFile::exists(path); ++n) path = QDir(folder).filePath(name + QStringLiteral("_%1").arg(n) + kSuffix);
  std::optional<DatabaseCredentials> account;
  // Credentials are loaded only in client-server mode; otherwise none are passed.
  if (location.clientserver_mode != 0) account = LoadDatabaseCredentials();
  try {
    BackupDatabase(BuildDatabaseName(location), account, path, progress);
  } catch (const DbError& e) {
    // The error text is decoded from the local 8-bit encoding.
    outcome.error = QStringLiteral("데이터베이스를 백업하지 못했습니다.\n%1").arg(QString::fromLocal8Bit(e.what()));
    return outcome;
  }
  outcome.made = true;
  outcome.file = path;
  // Pruning happens only after a successful backup, so a failed run removes no older backup.
  outcome.removed = PruneBackups(folder, keep);
  return outcome;
}

}  // namespace db
