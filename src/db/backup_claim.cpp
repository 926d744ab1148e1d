/*
 * Coordinates one backup a day through the BACKUP_DAY table: ClaimBackupDay inserts the day's row
 * or, failing that, reads it and may take over a stale claim, and SettleBackupDay then marks the
 * row finished or removes it. Claimants are named by host and application folder.
 */
#include "db/backup_claim.h"

#include "config/app_path.h"
#include "config/date_time.h"
#include "db/database.h"
#include "db/db_error.h"
#include "db/query.h"

#include <QSysInfo>

namespace db {
namespace {

// Keeps the first 80 bytes of the UTF-8 text; claim and settle both pass names through it, so the
// MADE_BY values they compare match.
std::string Text(const QString& text) { return text.toUtf8().left(80).toStdString(); }

}  // namespace

BackupClaim ClaimBackupDay(Database& database, const QString& day, const QString& who, const QDateTime& now,
                           std::chrono::minutes stale_after) {
  // Any DbError on insert, a taken key or another refusal, falls through to reading the row.
  try {
    Query insert(database);
    insert.SetSQL("INSERT INTO BACKUP_DAY (BACKUP_DATE, MADE_BY, STARTED) VALUES (:DAY, :WHO, :STARTED)");
    insert.SetParam("DAY", day.toStdString());
    insert.SetParam("WHO", Text(who));
    insert.SetParam("STARTED", FormatDateTime(now).toStdString());
    insert.Exec();
    return BackupClaim::kOurs;
  } catch (const DbError&) {
    // The day is claimed already (its key is taken), or the database refuses: look.
  }
  std::string started;
  {
    Transaction read(database, Transaction::Kind::Read);
    Query look(database, read);
    look.SetSQL("SELECT STARTED, FINISHED FROM BACKUP_DAY WHERE BACKUP_DATE = :DAY");
    look.SetParam("DAY", day.toStdString());
    look.Exec();
    // No row after a failed insert means the database refused, so the error goes to the caller.
    if (look.Eof()) throw DbError("the backup day can be neither claimed nor read");
    if (!look.FieldAt(1).IsNull()) return BackupClaim::kMade;
    started = look.FieldAt(0).AsString();
    look.Close();
  }
  // With stale_after of 120 minutes and now at 14:00, a claim started before 12:00 counts as
  // stale; the comparison is on formatted text.
  const std::string stale_before = FormatDateTime(now.addSecs(-60 * stale_after.count())).toStdString();
  if (started >= stale_before) return BackupClaim::kBeingMade;
  // Taken over only as it was read, so two programs taking over at once cannot both win.
  Query take(database);
  take.SetSQL("UPDATE BACKUP_DAY SET MADE_BY = :WHO, STARTED = :NOW WHERE BACKUP_DATE = :DAY AND FINISHED IS NULL "
              "AND STARTED = :STARTED");
  take.SetParam("WHO", Text(who));
  take.SetParam("NOW", FormatDateTime(now).toStdString());
  take.SetParam("DAY", day.toStdString());
  take.SetParam("STARTED", started);
  take.Exec();
  // Zero rows means another program changed STARTED or finished the day first.
  return take.RowsAffected() == 1 ? BackupClaim::kOurs : BackupClaim::kBeingMade;
}

void SettleBackupDay(Database& database, const QString& day, const QString& who, bool made, const QDateTime& now) {
  Query settle(database);
  if (made) {
    settle.SetSQL("UPDATE BACKUP_DAY SET FINISHED = :NOW WHERE BACKUP_DATE = :DAY AND MADE_BY = :WHO");
    settle.SetParam("NOW", FormatDateTime(now).toStdString());
  } else {
    // Removing only an unfinished row lets a later insert claim the day again.
    settle.SetSQL("DELETE FROM BACKUP_DAY WHERE BACKUP_DATE = :DAY AND MADE_BY = :WHO AND FINISHED IS NULL");
  }
  settle.SetParam("DAY", day.toStdString());
  settle.SetParam("WHO", Text(who));
  settle.Exec();
}

QString BackupClaimant() { return QSysInfo::machineHostName() + QLatin1Char(':') + ApplicationFolder(); }

}  // namespace db
