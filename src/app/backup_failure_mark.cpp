/*
 * Keeps the outcome of the last backup in the main settings file and reads it back.
 * RememberBackupOutcome writes both keys on every call and saves the file. LastBackupFailure
 * treats a missing or unparsable moment as no failure, so the time key alone decides whether a
 * mark exists.
 */
#include "app/backup_failure_mark.h"

#include "config/app_settings.h"
#include "config/cp949.h"
#include "config/ini_file.h"
#include "config/settings_file.h"

namespace {
constexpr const char* kSection = "USER_INFO";
constexpr const char* kAtKey = "backup_lastfailed";
constexpr const char* kErrorKey = "backup_lasterror";
}  // namespace

bool RememberBackupOutcome(bool made, const QString& error, const QDateTime& at) {
  IniFile ini(MainSettingsPath());
  // One line: an INI value ends at the line's end.
  const QString reason = QString(error).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  // A made backup writes empty text here, and LastBackupFailure reads that as an invalid date,
  // which means no mark.
  ini.WriteString(kSection, kAtKey, made ? std::string() : at.toString(Qt::ISODate).toStdString());
  ini.WriteString(kSection, kErrorKey, made ? std::string() : cp949::FromQStringLossy(reason));
  return SaveSettingsFile(ini);
}

std::optional<BackupFailureMark> LastBackupFailure() {
  const IniFile ini(MainSettingsPath());
  const QDateTime at = QDateTime::fromString(QString::fromStdString(ini.ReadString(kSection, kAtKey, "")), Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return BackupFailureMark{at, cp949::ToQString(ini.ReadString(kSection, kErrorKey, ""))};
}
