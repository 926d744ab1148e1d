#pragma once
// The automatic backup at the end of the program: when one is due (db::BackupDue) the database is
// backed up on a thread of its own while the window waits; after a second a progress window shows
// how far it got (and lets the user stop it). A backup made stamps backup_lastdate and saves the
// office profile; a failed one is reported and is tried again at the next end.

#include "db/scheduled_backup.h"

#include <QDate>

class QWidget;

struct DatabaseBackupRun {
  bool attempted = false;
  db::BackupOutcome outcome;
};

// `today` is the day the profile's backup_lastdate is compared with and stamped to.
DatabaseBackupRun RunDueDatabaseBackup(QWidget* parent, OfficeProfile& profile, const DatabaseLocation& location,
                                       const QDate& today = QDate::currentDate());
