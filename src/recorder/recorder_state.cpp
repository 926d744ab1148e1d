/*
 * Turns engine, database, disk and backup events into one status and shows it. The two "since"
 * setters keep the first moment of an ongoing problem. Text() and ProblemTexts() build the Korean
 * status line. ToLines and FromLines write and read the key=value status file. FromLines starts
 * from a default state, so any missing or unreadable key leaves its field stopped or empty.
 * ShortRecordingTimeLeft produces the value that SetDiskTimeLeft takes.
 */
#include "recorder/recorder_state.h"

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString When(const QDateTime& t) { return t.toString(kTimeFormat); }

QString Duration(long long seconds) {
  // Minutes are truncated, so 59 seconds shows as "0분". From an hour up, the remainder is split:
  // 3725 seconds gives 3725/3600 = 1 hour and 125/60 = 2 minutes, "1시간 2분".
  if (seconds < 60 * 60) return QStringLiteral("%1분").arg(seconds / 60);
  return QStringLiteral("%1시간 %2분").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// An absent time is written as an empty value, which ReadStamp turns back into none.
QString Stamp(const std::optional<QDateTime>& t) { return t ? t->toString(Qt::ISODate) : QString(); }

std::optional<QDateTime> ReadStamp(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
  // Text that does not parse as an ISO time counts as no time at all rather than as an error.
  if (!t.isValid()) return std::nullopt;
  return t;
}

}  // namespace

void RecorderState::SetInputLost(bool lost, const QDateTime& at) {
  // Only the first report of an ongoing loss sets the moment; later reports leave it alone. A
  // single "not lost" clears it.
  if (!lost)
    input_lost_since_.reset();
  else if (!input_lost_since_)
    input_lost_since_ = at;
}

void RecorderState::SetDatabaseAway(bool away, const QDateTime& at) {
  if (!away)
    database_away_since_.reset();
  else if (!database_away_since_)
    database_away_since_ = at;
}

// Unlike the lost and away moments, each failure replaces the time and reason, so the newest
// failure is shown.
void RecorderState::SetBackupFailed(const QString& why, const QDateTime& at) {
  backup_failed_at_ = at;
  backup_error_ = why;
}

void RecorderState::SetBackupMade() {
  backup_failed_at_.reset();
  backup_error_.clear();
}

bool RecorderState::HasProblem() const {
  return input_lost_since_ || database_away_since_ || disk_seconds_left_ || backup_failed_at_;
}

QStringList RecorderState::ProblemTexts() const {
  QStringList out;
  if (input_lost_since_)
    out << QStringLiteral("입력 장치 끊김 (%1부터, 다시 찾는 중)").arg(When(*input_lost_since_));
  if (database_away_since_)
    out << QStringLiteral("데이터베이스 연결 끊김 (%1부터, 통화 기록은 보관 중)").arg(When(*database_away_since_));
  if (disk_seconds_left_)
    out << QStringLiteral("디스크 공간 부족 (녹음 %1 남음)").arg(Duration(*disk_seconds_left_));
  if (backup_failed_at_)
    out << QStringLiteral("마지막 백업 실패 (%1)").arg(When(*backup_failed_at_));
  return out;
}

QString RecorderState::Text() const {
  QString activity;
  switch (activity_) {
    case Activity::kStopped: activity = QStringLiteral("정지"); break;
    case Activity::kListening: activity = QStringLiteral("녹음 대기 중"); break;
    case Activity::kRecording: activity = QStringLiteral("녹음 중"); break;
  }
  // A lost input is the activity: nothing is heard while it lasts.
  if (input_lost_since_ && activity_ != Activity::kStopped) activity = QStringLiteral("입력 없음");
  QStringList parts{activity};
  parts << ProblemTexts();
  return parts.join(QStringLiteral(" · "));
}

QStringList RecorderState::ToLines() const {
  QString activity;
  switch (activity_) {
    case Activity::kStopped: activity = QStringLiteral("stopped"); break;
    case Activity::kListening: activity = QStringLiteral("listening"); break;
    case Activity::kRecording: activity = QStringLiteral("recording"); break;
  }
  // Every key is written, even when empty, so a reader sees the field cleared.
  return {QStringLiteral("activity=") + activity,
          QStringLiteral("input_lost_since=") + Stamp(input_lost_since_),
          QStringLiteral("database_away_since=") + Stamp(database_away_since_),
          QStringLiteral("disk_seconds_left=") + (disk_seconds_left_ ? QString::number(*disk_seconds_left_) : QString()),
          QStringLiteral("backup_failed_at=") + Stamp(backup_failed_at_),
          // One line: the reason may hold line breaks.
          QStringLiteral("backup_error=") + QString(backup_error_).replace(QLatin1Char('\n'), QLatin1Char(' '))};
}

RecorderState RecorderState::FromLines(const QStringList& lines) {
  RecorderState s;
  for (const QString& line : lines) {
    const int eq = line.indexOf(QLatin1Char('='));
    // Lines without '=' are skipped. The key ends at the first '=', so a value may itself hold
    // '='.
    if (eq < 0) continue;
    const QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    if (key == QLatin1String("activity")) {
      // Any other value, "stopped" included, leaves the default kStopped.
      if (value == QLatin1String("listening")) s.activity_ = Activity::kListening;
      if (value == QLatin1String("recording")) s.activity_ = Activity::kRecording;
    } else if (key == QLatin1String("input_lost_since")) {
      s.input_lost_since_ = ReadStamp(value);
    } else if (key == QLatin1String("database_away_since")) {
      s.database_away_since_ = ReadStamp(value);
    } else if (key == QLatin1String("disk_seconds_left")) {
      bool ok = false;
      const long long seconds = value.toLongLong(&ok);
      // A value that is not a whole number leaves the disk time as none.
      if (ok) s.disk_seconds_left_ = seconds;
    } else if (key == QLatin1String("backup_failed_at")) {
      s.backup_failed_at_ = ReadStamp(value);
    } else if (key == QLatin1String("backup_error")) {
      s.backup_error_ = value;
    }
  }
  return s;
}

std::optional<long long> ShortRecordingTimeLeft(unsigned long long free_bytes, long long bytes_per_second) {
  // A zero or negative rate gives none, which also keeps the division below from dividing by zero.
  if (bytes_per_second <= 0) return std::nullopt;
  // Integer division truncates: 1,000,000 free bytes at 16,000 bytes a second give 62 seconds,
  // under a day, so 62 is returned.
  const unsigned long long seconds = free_bytes / static_cast<unsigned long long>(bytes_per_second);
  if (seconds >= static_cast<unsigned long long>(kDiskWarningSeconds)) return std::nullopt;
  return static_cast<long long>(seconds);
}
