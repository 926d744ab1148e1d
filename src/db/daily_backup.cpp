#include "db/daily_backup.h"

#include "config/date_time.h"
#include "db/backup_claim.h"
#include "db/connection_string.h"
#include "db/database.h"

#include <QDate>
#include <QDateTime>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

struct DailyBackup::Run {
  BackupProgress progress;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool abandoned = false;
};

namespace {

// A backup stands for one day; a claim not settled for this long belongs to a program that died.
constexpr std::chrono::minutes kClaimStaleAfter{120};

// Makes the backup unless another program on the same database has today's. A database that
// cannot be asked (an account without the right to add the claims' table) backs up regardless:
// two backups beat none.
BackupOutcome ClaimAndBackUp(const DatabaseLocation& location, const QString& folder, int keep,
                             BackupProgress* progress) {
  const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  const QString who = BackupClaimant();
  std::unique_ptr<Database> claims;
  try {
    claims = std::make_unique<Database>();
    ApplyDatabaseLocation(*claims, location);
    claims->Open();
    const BackupClaim claim = ClaimBackupDay(*claims, day, who, QDateTime::currentDateTime(), kClaimStaleAfter);
    if (claim != BackupClaim::kOurs) {
      BackupOutcome outcome;
      outcome.made_elsewhere = claim == BackupClaim::kMade;
      return outcome;
    }
  } catch (const DbError&) {
    claims.reset();
  }
  BackupOutcome outcome = MakeBackup(location, folder, keep, progress);
  if (claims) {
    try {
      SettleBackupDay(*claims, day, who, outcome.made, QDateTime::currentDateTime());
    } catch (const DbError&) {
      // Left as it is, the claim goes stale and another program takes the day over.
    }
  }
  return outcome;
}

}  // namespace

DailyBackup::DailyBackup(QObject* parent, int check_interval_ms) : QObject(parent) {
  qRegisterMetaType<db::BackupOutcome>("db::BackupOutcome");
  timer_.setInterval(check_interval_ms);
  connect(&timer_, &QTimer::timeout, this, [this] { CheckNow(); });
  watch_.setInterval(1000);
  connect(&watch_, &QTimer::timeout, this, &DailyBackup::Watch);
}

DailyBackup::~DailyBackup() {
  if (!run_) return;
  run_->progress.cancel = true;
  // A live engine answers within a second, and the worker then stops.
  std::unique_lock lock(run_->mutex);
  run_->ended.wait_for(lock, std::chrono::seconds(5), [this] { return run_->done; });
  run_->abandoned = true;
}

void DailyBackup::Start() {
  timer_.start();
  CheckNow();
}

QString DailyBackup::SilentServerText(std::chrono::milliseconds silence) {
  return QStringLiteral("데이터베이스 서버가 %1초 동안 응답하지 않아 백업을 멈췄습니다.")
      .arg(std::chrono::duration_cast<std::chrono::seconds>(silence).count());
}

bool DailyBackup::CheckNow() {
  if (run_) return false;
  OfficeProfile profile;
  LoadOfficeProfile(profile);
  const bool never = profile.is_end_autobackup != 0 && !BackupDateStamped();
  if (!never && !BackupDue(profile, QDate::currentDate())) return false;
  DatabaseLocation location;
  LoadDatabaseLocation(location);
  const QString folder = BackupFolder();
  const int keep = BackupsToKeep();
  auto run = std::make_shared<Run>();
  run->progress.last_answer_ms = BackupClockMs();
  run_ = run;
  std::thread([this, run, location, folder, keep] {
    const BackupOutcome outcome = ClaimAndBackUp(location, folder, keep, &run->progress);
    std::lock_guard lock(run->mutex);
    run->done = true;
    run->ended.notify_all();
    if (!run->abandoned) QMetaObject::invokeMethod(this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
  }).detach();
  watch_.start();
  return true;
}

void DailyBackup::Watch() {
  if (!run_) return;
  const auto silence = std::chrono::milliseconds(BackupClockMs() - run_->progress.last_answer_ms.load());
  if (silence < silence_limit_) return;
  Abandon();
  BackupOutcome outcome;
  outcome.error = SilentServerText(silence);
  Finish(outcome);
}

void DailyBackup::Abandon() {
  if (!run_) return;
  // The worker removes its unfinished file when (if ever) the engine answers again.
  run_->progress.cancel = true;
  std::lock_guard lock(run_->mutex);
  run_->abandoned = true;
}

void DailyBackup::Finish(const BackupOutcome& outcome) {
  run_.reset();
  watch_.stop();
  if (outcome.made || outcome.made_elsewhere) {
    // Read again: the desktop program may have saved the file meanwhile.
    OfficeProfile profile;
    LoadOfficeProfile(profile);
    profile.backup_lastdate = FormatDate(QDateTime::currentDateTime()).toStdString();
    SaveOfficeProfile(profile);
  }
  emit finished(outcome);
}

}  // namespace db
