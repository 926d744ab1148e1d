#pragma once
// The automatic backup for a program that runs for days (the headless recorder): once at start and
// then every hour it looks whether a backup is due (db::BackupDue on the office profile as the file
// holds it now) and, when it is, backs up on a thread of its own, so recording never waits. A backup
// made stamps backup_lastdate in the settings file.

#include "db/scheduled_backup.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <thread>

namespace db {

class DailyBackup : public QObject {
  Q_OBJECT

 public:
  explicit DailyBackup(QObject* parent = nullptr, int check_interval_ms = 60 * 60 * 1000);
  ~DailyBackup() override;  // waits for a backup in progress

  void Start();
  // Looks now (a backup already running is left alone). True when one was started.
  bool CheckNow();
  bool Running() const { return worker_ != nullptr; }

 signals:
  void finished(const db::BackupOutcome& outcome);

 private:
  void Finish(const BackupOutcome& outcome);

  QTimer timer_;
  std::unique_ptr<std::thread> worker_;
  BackupProgress progress_;
};

}  // namespace db
