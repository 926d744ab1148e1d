#pragma once
// The automatic backup of the call database: when the program ends (and once a day in the
// headless recorder), if backup_days days have passed since backup_lastdate, the database is
// backed up into "Backup" in the application folder and only the newest few backups are kept
// (USER_INFO backup_keep, 5 unless set).

#include "config/database_location.h"
#include "config/office_profile.h"
#include "db/service_backup.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace db {

inline constexpr int kDefaultBackupsKept = 5;

// Whether a backup is due today: is_end_autobackup is on and backup_days have passed since
// backup_lastdate (a date that cannot be read counts as long ago; 0 days means every time).
bool BackupDue(const OfficeProfile& profile, const QDate& today);

// Whether the settings file holds a backup_lastdate at all (the profile reads a missing one as
// today, so a folder nobody has backed up would never be due).
bool BackupDateStamped();

// How many backups to keep (USER_INFO backup_keep in vespermallow.ini, at least 1).
int BackupsToKeep();

// "<application folder>Backup/".
QString BackupFolder();

struct BackupOutcome {
  bool made = false;
  bool made_elsewhere = false;  // another program on the same database made (or is making) today's
  QString file;     // the new backup
  QString error;    // why it failed, for the user
  QStringList removed;  // older backups removed to keep the count
};

// Backs up the database the location names into `folder` (made when missing) as
// "vespermallowdb-yyyyMMdd-HHmmss.fbk" and removes all but the newest `keep` backups there. Runs on
// any thread; touches no settings.
BackupOutcome MakeBackup(const DatabaseLocation& location, const QString& folder, int keep,
                         BackupProgress* progress = nullptr);

// Removes unfinished backups ("….fbk.part") nobody has written to for an hour: left by a program
// that was killed or lost its server while writing.
void RemoveAbandonedBackups(const QString& folder);

// The newest `keep` files stay; the rest (oldest first by name) are removed. Only our own
// backup names are looked at.
QStringList PruneBackups(const QString& folder, int keep);

}  // namespace db
