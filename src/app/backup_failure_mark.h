#pragma once
// The outcome of the last backup the window program tried, kept for its next start: that backup
// runs when the window is already gone, so a failure is shown in the state line of the next run
// until a backup is made. Kept in [USER_INFO] of vespermallow.ini (backup_lastfailed, the moment,
// and backup_lasterror, the reason); a made backup empties both.

#include <QDateTime>
#include <QString>

#include <optional>

struct BackupFailureMark {
  QDateTime at;
  QString error;
};

bool RememberBackupOutcome(bool made, const QString& error, const QDateTime& at = QDateTime::currentDateTime());
std::optional<BackupFailureMark> LastBackupFailure();
