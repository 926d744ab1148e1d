#pragma once
// What a recorder is doing and what stands in its way, folded from the events of the engine, the
// database, the disk and the backups: pure, no clock and no window. The main window shows Text()
// continuously; vespermallow-recorder gives it to systemd (STATUS=) and to `--status` through a
// small file (ToLines/FromLines).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class RecorderState {
 public:
  enum class Activity { kStopped, kListening, kRecording };

  // The engine's own state, as its getters tell it.
  void SetActivity(Activity activity) { activity_ = activity; }
  // The input device stopped delivering (`since`, kept while it stays lost) or delivers again.
  void SetInputLost(bool lost, const QDateTime& at);
  void SetDatabaseAway(bool away, const QDateTime& at);
  // Recording time left on the recordings folder's file system when it is less than a day (in
  // seconds), or none.
  void SetDiskTimeLeft(std::optional<long long> seconds) { disk_seconds_left_ = seconds; }
  // The outcome of the last backup tried: failed (with why and when) or made.
  void SetBackupFailed(const QString& why, const QDateTime& at);
  void SetBackupMade();

  Activity activity() const { return activity_; }
  const std::optional<QDateTime>& InputLostSince() const { return input_lost_since_; }
  const std::optional<QDateTime>& DatabaseAwaySince() const { return database_away_since_; }
  const std::optional<long long>& DiskTimeLeft() const { return disk_seconds_left_; }
  const std::optional<QDateTime>& BackupFailedAt() const { return backup_failed_at_; }
  const QString& BackupError() const { return backup_error_; }

  // Something needs a person: the input lost, the database away, the disk nearly full, a backup
  // failed.
  bool HasProblem() const;
  // One line in Korean: the activity first, then each problem ("녹음 대기 중 · 입력 장치 끊김
  // (2026-12-16 10:52:03부터) ...").
  QString Text() const;
  // The problems alone, one text each, in the order Text() gives them.
  QStringList ProblemTexts() const;

  // "key=value" lines for the status file, and back; unknown lines are ignored.
  QStringList ToLines() const;
  static RecorderState FromLines(const QStringList& lines);

  friend bool operator==(const RecorderState&, const RecorderState&) = default;

 private:
  Activity activity_ = Activity::kStopped;
  std::optional<QDateTime> input_lost_since_;
  std::optional<QDateTime> database_away_since_;
  std::optional<long long> disk_seconds_left_;
  std::optional<QDateTime> backup_failed_at_;
  QString backup_error_;
};

// Less than this much recording time left on the recordings folder's file system is "nearly full".
inline constexpr long long kDiskWarningSeconds = 24 * 60 * 60;

// Recording time in seconds that `free_bytes` hold at `bytes_per_second`, when it is less than a
// day; none when it is a day or more (or the rate is unknown).
std::optional<long long> ShortRecordingTimeLeft(unsigned long long free_bytes, long long bytes_per_second);
