#pragma once
// The automatic backup for a program that runs for days (the headless recorder): once at start and
// then every hour it looks whether a backup is due (db::BackupDue on the office profile as the file
// holds it now; a folder never backed up is due at once) and, when it is, backs up on a thread of
// its own, so recording never waits. Programs sharing one database make one backup a day between
// them (backup_claim.h). A server that stops answering ends the backup as failed after the silence
// limit. A backup made, or made that day by another program, stamps backup_lastdate.

#include "db/scheduled_backup.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace db {

class DailyBackup : public QObject {
  Q_OBJECT

 public:
  explicit DailyBackup(QObject* parent = nullptr, int check_interval_ms = 60 * 60 * 1000);
  // Stops a backup in progress: waits for it a few seconds, then leaves it to itself.
  ~DailyBackup() override;

  // How long the engine may give no answer before the backup is given up (tests use short ones).
  void SetSilenceLimit(std::chrono::milliseconds limit) { silence_limit_ = limit; }

  void Start();
  // Looks now (a backup already running is left alone). True when one was started.
  bool CheckNow();
  bool Running() const { return run_ != nullptr; }

  static QString SilentServerText(std::chrono::milliseconds silence);

 signals:
  void finished(const db::BackupOutcome& outcome);

 private:
  struct Run;
  void Finish(const BackupOutcome& outcome);
  void Watch();
  // The worker is left to itself; what it does from here on reaches nobody.
  void Abandon();

  QTimer timer_;
  QTimer watch_;
  std::shared_ptr<Run> run_;
  std::chrono::milliseconds silence_limit_{std::chrono::minutes(2)};
};

}  // namespace db
