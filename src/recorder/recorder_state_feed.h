#pragma once
// Keeps a RecorderState up to date for one Recorder: its activity and a lost input from the
// recorder's own getters (read on its signals and once a second), the recordings folder's free
// space (statvfs, every minute, at the rate of the input's format, on a thread of its own so that a
// share that does not answer holds nobody up), and what the program reports about its database and
// backups. Runs on the recorder's thread.
//
//   RecorderStateFeed feed(recorder, settings);
//   connect(&dm.keeper(), &ConnectionKeeper::lost, &feed, [&] { feed.DatabaseAway(true); });
//   connect(&feed, &RecorderStateFeed::changed, ...show feed.State().Text()...);
//   feed.Start();

#include "config/app_settings.h"
#include "recorder/recorder_state.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Recorder;

class RecorderStateFeed : public QObject {
  Q_OBJECT

 public:
  // `settings` gives the recordings folder, read at every check; both must outlive the feed.
  RecorderStateFeed(Recorder& recorder, const AppSettings& settings, QObject* parent = nullptr);
  ~RecorderStateFeed() override;

  void SetWallClock(std::function<QDateTime()> now) { now_ = std::move(now); }
  // How often the free space is looked at (tests use short pauses); before Start.
  void SetDiskCheckInterval(int ms) { disk_timer_.setInterval(ms); }
  // Reads everything now and from then on.
  void Start();

  const RecorderState& State() const { return state_; }

  void DatabaseAway(bool away);
  // A backup that failed counts from `at` (now when not given); neither made nor failed (none was
  // due) changes nothing.
  void BackupFinished(bool made, const QString& error, const std::optional<QDateTime>& at = std::nullopt);
  // Looks at the free space now (the answer comes through the event loop); not while an earlier
  // look has not come back.
  void CheckDisk();

 signals:
  void changed(const RecorderState& state);

 private:
  void Refresh();
  void Publish(const RecorderState& next);
  void DiskChecked(std::optional<long long> seconds_left);

  // Shared with a look at the disk that may outlive the feed.
  struct DiskLook {
    std::mutex mutex;
    RecorderStateFeed* feed = nullptr;
  };
  std::shared_ptr<DiskLook> disk_look_ = std::make_shared<DiskLook>();
  bool disk_look_running_ = false;

  Recorder& recorder_;
  const AppSettings& settings_;
  std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
  RecorderState state_;
  QTimer poll_;
  QTimer disk_timer_;
};

// The nearest existing folder of `path` (a recordings folder made only at the first take).
QString ExistingAncestor(const QString& path);
// Free bytes for an unprivileged writer on the file system holding `folder`; none when it cannot be read.
std::optional<unsigned long long> FreeBytes(const QString& folder);
