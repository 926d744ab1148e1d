#pragma once
// One backup a day between every program that backs up the same database (several lines, each
// with its recorder, on one server): the first to claim the day in the table BACKUP_DAY makes the
// backup; the others find it made, or being made, and leave it. A claim whose maker has not
// settled it within `stale_after` (it died, or its machine did) is taken over.
//
//   switch (ClaimBackupDay(db, "2026-12-17", who, now, 2h)) { case BackupClaim::kOurs: ...backup...;
//     SettleBackupDay(db, "2026-12-17", who, made, now); ... }

#include <QDateTime>
#include <QString>

#include <chrono>

namespace db {

class Database;

enum class BackupClaim {
  kOurs,       // make it, then settle the claim
  kMade,       // another program made this day's backup
  kBeingMade,  // another program is making it now
};

// Raises db::DbError when the database cannot be asked.
BackupClaim ClaimBackupDay(Database& database, const QString& day, const QString& who, const QDateTime& now,
                           std::chrono::minutes stale_after);

// Our claim on `day` ends: made, or given up so that another program may try.
void SettleBackupDay(Database& database, const QString& day, const QString& who, bool made, const QDateTime& now);

// Names this program among those backing up one database: the host and the application folder.
QString BackupClaimant();

}  // namespace db
