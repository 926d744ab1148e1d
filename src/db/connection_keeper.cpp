#include "db/connection_keeper.h"

#include <algorithm>

ConnectionKeeper::ConnectionKeeper(std::function<void()> attempt, QObject* parent)
    : QObject(parent), attempt_(std::move(attempt)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { attempt_(); });
}

void ConnectionKeeper::SetPauses(int first_ms, int longest_ms) {
  first_ms_ = std::max(0, first_ms);
  longest_ms_ = std::max(first_ms_, longest_ms);
  if (!down_) pause_ms_ = first_ms_;
}

void ConnectionKeeper::Schedule(int ms) { timer_.start(ms); }

void ConnectionKeeper::Report(bool connected) {
  if (connected) {
    QMetaObject::invokeMethod(this, &ConnectionKeeper::opened, Qt::QueuedConnection);
    timer_.stop();
    pause_ms_ = first_ms_;
    if (down_) {
      down_ = false;
      QMetaObject::invokeMethod(this, &ConnectionKeeper::restored, Qt::QueuedConnection);
    }
    return;
  }
  if (!down_) {
    down_ = true;
    QMetaObject::invokeMethod(this, &ConnectionKeeper::lost, Qt::QueuedConnection);
  }
  Schedule(pause_ms_);
  pause_ms_ = std::min(longest_ms_, std::max(1, pause_ms_) * 2);
}

void ConnectionKeeper::NoteLost(bool try_at_once) {
  if (down_) return;
  down_ = true;
  QMetaObject::invokeMethod(this, &ConnectionKeeper::lost, Qt::QueuedConnection);
  pause_ms_ = first_ms_;
  if (!try_at_once) {
    // A server that did not answer a call would hold the next use for the connect time-out again.
    Schedule(pause_ms_);
    pause_ms_ = std::min(longest_ms_, std::max(1, pause_ms_) * 2);
    return;
  }
  // The next use may reopen it at once (not Waiting); if nothing uses the connection, try soon.
  QMetaObject::invokeMethod(this, [this] {
    if (down_ && !timer_.isActive()) attempt_();
  }, Qt::QueuedConnection);
}

void ConnectionKeeper::Stop() {
  timer_.stop();
  down_ = false;
  pause_ms_ = first_ms_;
}
