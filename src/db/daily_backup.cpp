#include "db/daily_backup.h"

#include "config/date_time.h"

#include <QDate>
#include <QDateTime>

namespace db {

DailyBackup::DailyBackup(QObject* parent, int check_interval_ms) : QObject(parent) {
  qRegisterMetaType<db::BackupOutcome>("db::BackupOutcome");
  timer_.setInterval(check_interval_ms);
  connect(&timer_, &QTimer::timeout, this, [this] { CheckNow(); });
}

DailyBackup::~DailyBackup() {
  if (worker_) {
    progress_.cancel = true;
    worker_->join();
  }
}

void DailyBackup::Start() {
  timer_.start();
  CheckNow();
}

bool DailyBackup::CheckNow() {
  if (worker_) return false;
  OfficeProfile profile;
  LoadOfficeProfile(profile);
  if (!BackupDue(profile, QDate::currentDate())) return false;
  DatabaseLocation location;
  LoadDatabaseLocation(location);
  const QString folder = BackupFolder();
  const int keep = BackupsToKeep();
  progress_.bytes = 0;
  progress_.cancel = false;
  worker_ = std::make_unique<std::thread>([this, location, folder, keep] {
    const BackupOutcome outcome = MakeBackup(location, folder, keep, &progress_);
    QMetaObject::invokeMethod(this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
  });
  return true;
}

void DailyBackup::Finish(const BackupOutcome& outcome) {
  worker_->join();
  worker_.reset();
  if (outcome.made) {
    // Read again: the desktop program may have saved the file meanwhile.
    OfficeProfile profile;
    LoadOfficeProfile(profile);
    profile.backup_lastdate = FormatDate(QDateTime::currentDateTime()).toStdString();
    SaveOfficeProfile(profile);
  }
  emit finished(outcome);
}

}  // namespace db
