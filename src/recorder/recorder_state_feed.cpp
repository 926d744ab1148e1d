/*
 * Keeps one RecorderState current and emits changed only when it really differs. Refresh reads the
 * recorder's getters when the recorder signals and on a one-second poll. CheckDisk runs a statvfs
 * look on a detached thread every minute, and the result comes back as a queued call to
 * DiskChecked. DatabaseAway and BackupFinished fold in what the program reports. Every path copies
 * state_, changes one part and hands the copy to Publish. The DiskLook, shared through a
 * shared_ptr, lets a look that outlives the feed see under its mutex that there is no feed left to
 * post to.
 */
#include "recorder/recorder_state_feed.h"

#include "recorder/recorder.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <thread>

// Walks up one folder at a time until a directory exists, e.g. "/data/rec/new" with only "/data"
// present gives "/data/rec", then "/data". An empty path comes back empty.
QString ExistingAncestor(const QString& path) {
  QString at = QDir::cleanPath(path);
  while (!at.isEmpty() && !QFileInfo(at).isDir()) {
    const QString up = QFileInfo(at).path();
    // QFileInfo("/").path() is "/" and QFileInfo(".").path() is ".", so without this stop a
    // missing root or working folder would loop for ever.
    if (up == at) break;
    at = up;
  }
  return at;
}

std::optional<unsigned long long> FreeBytes(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return std::nullopt;
  // f_bavail counts blocks an unprivileged writer may use, in units of f_frsize. The product is
  // taken in 64 bits, e.g. 1,000,000 blocks of 4096 give 4,096,000,000 bytes, more than 32 bits
  // hold.
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

RecorderStateFeed::RecorderStateFeed(Recorder& recorder, const AppSettings& settings, QObject* parent)
    : QObject(parent), recorder_(recorder), settings_(settings) {
  poll_.setInterval(1000);
  disk_timer_.setInterval(60 * 1000);
  connect(&poll_, &QTimer::timeout, this, &RecorderStateFeed::Refresh);
  connect(&disk_timer_, &QTimer::timeout, this, &RecorderStateFeed::CheckDisk);
  // The detached disk thread reaches the feed only through this pointer, and the destructor clears
  // it under the mutex.
  disk_look_->feed = this;
  // These signals refresh at once, so a take starting or ending shows without waiting for the
  // one-second poll.
  connect(&recorder_, &Recorder::takeEnded, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::takeStarted, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::transportChanged, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::inputDeviceNotice, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::autoCheckedChanged, this, &RecorderStateFeed::Refresh);
}

RecorderStateFeed::~RecorderStateFeed() {
  // A look still under way posts nothing any more.
  const std::lock_guard lock(disk_look_->mutex);
  disk_look_->feed = nullptr;
}

void RecorderStateFeed::Start() {
  Refresh();
  // The first disk look is under way here, and its answer arrives later through the event loop.
  CheckDisk();
  // Said once even when nothing differs from a fresh state, so every follower starts from it.
  emit changed(state_);
  poll_.start();
  disk_timer_.start();
}

void RecorderStateFeed::Refresh() {
  RecorderState next = state_;
  const bool lost = recorder_.InputLost();
  next.SetInputLost(lost, now_());
  const WaveInput* input = recorder_.Input();
  // Counts as running only with an input that has started and is not paused.
  const bool running = input && input->Started() && !input->Paused();
  // A take in progress wins over everything else. A lost input with automatic checking still
  // counts as listening, so the loss does not show as stopped.
  if (recorder_.TakeInProgress())
    next.SetActivity(RecorderState::Activity::kRecording);
  else if (running || (lost && recorder_.AutoChecked()))
    next.SetActivity(RecorderState::Activity::kListening);
  else
    next.SetActivity(RecorderState::Activity::kStopped);
  Publish(next);
}

void RecorderStateFeed::CheckDisk() {
  // Only one look runs at a time. The flag is cleared only by DiskChecked, so the next look starts
  // only after the earlier one has reported.
  if (disk_look_running_) return;
  disk_look_running_ = true;
  const QString folder = settings_.RECORD_WAVEIN_RECORD_PATH.text();
  // The input's format is what the takes are written in.
  const long long rate = recorder_.Input() ? recorder_.Input()->PWaveFormat().BytesPerSecond() : 0;
  // Captures a copy of the shared_ptr and the values, so the thread needs nothing from the feed
  // until it posts.
  std::thread([look = disk_look_, folder, rate] {
    const auto free = FreeBytes(ExistingAncestor(folder));
    // When the free space cannot be read, the time left is none.
    const std::optional<long long> left = free ? ShortRecordingTimeLeft(*free, rate) : std::nullopt;
    const std::lock_guard lock(look->mutex);
    if (look->feed)
      QMetaObject::invokeMethod(look->feed, [feed = look->feed, left] { feed->DiskChecked(left); }, Qt::QueuedConnection);
  }).detach();
}

void RecorderStateFeed::DiskChecked(std::optional<long long> seconds_left) {
  disk_look_running_ = false;
  RecorderState next = state_;
  next.SetDiskTimeLeft(seconds_left);
  Publish(next);
}

void RecorderStateFeed::DatabaseAway(bool away) {
  RecorderState next = state_;
  next.SetDatabaseAway(away, now_());
  Publish(next);
}

void RecorderStateFeed::BackupFinished(bool made, const QString& error, const std::optional<QDateTime>& at) {
  RecorderState next = state_;
  if (made)
    next.SetBackupMade();
  else if (!error.isEmpty())
    next.SetBackupFailed(error, at.value_or(now_()));
  Publish(next);
}

void RecorderStateFeed::Publish(const RecorderState& next) {
  // Equal states are dropped, so followers hear only real changes.
  if (next == state_) return;
  state_ = next;
  emit changed(state_);
}
