/*
 * Runs a due backup on a worker thread while a local event loop keeps the window responsive. A
 * timer polls the worker's byte count into a progress dialog. The worker wakes the loop through a
 * queued call, and the thread is joined before its outcome is read.
 */
#include "app/database_backup_run.h"

#include "config/date_time.h"
#include "db/connection_string.h"
#include "uikit/message_box.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

DatabaseBackupRun RunDueDatabaseBackup(QWidget* parent, OfficeProfile& profile, const DatabaseLocation& location,
                                       const QDate& today) {
  DatabaseBackupRun run;
  // When no backup is due, attempted stays false and nothing is shown.
  if (!db::BackupDue(profile, today)) return run;
  run.attempted = true;

  const QString folder = db::BackupFolder();
  const int keep = db::BackupsToKeep();
  db::BackupProgress progress;
  bool done = false;
  QEventLoop loop;
  std::thread worker([&] {
    run.outcome = db::MakeBackup(location, folder, keep, &progress);
    // Queued onto the loop's thread so that done and quit run on the GUI thread. The done flag
    // covers a worker that finishes before exec starts.
    QMetaObject::invokeMethod(&loop, [&] {
      done = true;
      loop.quit();
    }, Qt::QueuedConnection);
  });

  // The database file's size is a fair measure of the backup to come (a server's is not known).
  qint64 expected = 0;
  if (location.clientserver_mode == 0)
    expected = QFileInfo(QString::fromLocal8Bit(BuildDatabaseName(location).c_str())).size();
  QProgressDialog dialog(QStringLiteral("데이터베이스를 백업하고 있습니다..."), QStringLiteral("중지"), 0,
                         expected > 0 ? 1000 : 0, parent);
  dialog.setWindowTitle(QStringLiteral("Vespermallow"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(1000);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] { progress.cancel = true; });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
    const double part = expected > 0 ? static_cast<double>(progress.bytes.load()) / static_cast<double>(expected) : 0.0;
    // For example, 600 of 1200 expected bytes gives 500. The cap of 999 keeps the bar short of
    // full even when the backup outgrows the database file.
    dialog.setValue(expected > 0 ? std::min(999, static_cast<int>(part * 1000)) : 0);
  });
  tick.start(100);
  dialog.setValue(0);
  if (!done) loop.exec();
  worker.join();
  tick.stop();
  dialog.reset();

  if (run.outcome.made) {
    profile.backup_lastdate = FormatDate(today.startOfDay()).toStdString();
    SaveOfficeProfile(profile);
  } else if (!progress.cancel.load()) {
    message_box::Warn(parent, QStringLiteral("Vespermallow"), run.outcome.error);
  }
  return run;
}
