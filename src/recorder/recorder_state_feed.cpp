#include "recorder/recorder_state_feed.h"

#include "recorder/recorder.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

QString ExistingAncestor(const QString& path) {
  QString at = QDir::cleanPath(path);
  while (!at.isEmpty() && !QFileInfo(at).isDir()) {
    const QString up = QFileInfo(at).path();
    if (up == at) break;
    at = up;
  }
  return at;
}

std::optional<unsigned long long> FreeBytes(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return std::nullopt;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

RecorderStateFeed::RecorderStateFeed(Recorder& recorder, const AppSettings& settings, QObject* parent)
    : QObject(parent), recorder_(recorder), settings_(settings) {
  poll_.setInterval(1000);
  disk_timer_.setInterval(60 * 1000);
  connect(&poll_, &QTimer::timeout, this, &RecorderStateFeed::Refresh);
  connect(&disk_timer_, &QTimer::timeout, this, &RecorderStateFeed::CheckDisk);
  connect(&recorder_, &Recorder::takeEnded, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::takeStarted, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::transportChanged, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::inputDeviceNotice, this, &RecorderStateFeed::Refresh);
  connect(&recorder_, &Recorder::autoCheckedChanged, this, &RecorderStateFeed::Refresh);
}

void RecorderStateFeed::Start() {
  Refresh();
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
  const bool running = input && input->Started() && !input->Paused();
  if (recorder_.TakeInProgress())
    next.SetActivity(RecorderState::Activity::kRecording);
  else if (running || (lost && recorder_.AutoChecked()))
    next.SetActivity(RecorderState::Activity::kListening);
  else
    next.SetActivity(RecorderState::Activity::kStopped);
  Publish(next);
}

void RecorderStateFeed::CheckDisk() {
  RecorderState next = state_;
  const auto free = FreeBytes(ExistingAncestor(settings_.RECORD_WAVEIN_RECORD_PATH.text()));
  // The input's format is what the takes are written in.
  const long long rate = recorder_.Input() ? recorder_.Input()->PWaveFormat().BytesPerSecond() : 0;
  next.SetDiskTimeLeft(free ? ShortRecordingTimeLeft(*free, rate) : std::nullopt);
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
  if (next == state_) return;
  state_ = next;
  emit changed(state_);
}
