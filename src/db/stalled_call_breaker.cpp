#include "db/stalled_call_breaker.h"

#include "db/database.h"

#include <pthread.h>

namespace db {

StalledCallBreaker::StalledCallBreaker(Database& database, std::chrono::milliseconds limit)
    : database_(database), limit_(limit), thread_([this] { Watch(); }) {}

StalledCallBreaker::~StalledCallBreaker() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StalledCallBreaker::Begin() {
  {
    const std::lock_guard lock(mutex_);
    busy_ = true;
    ++work_;
  }
  changed_.notify_all();
}

void StalledCallBreaker::End() {
  {
    const std::lock_guard lock(mutex_);
    busy_ = false;
  }
  changed_.notify_all();
}

int StalledCallBreaker::Breaks() const {
  const std::lock_guard lock(mutex_);
  return breaks_;
}

void StalledCallBreaker::Watch() {
  pthread_setname_np(pthread_self(), "vm-db-breaker");
  std::unique_lock lock(mutex_);
  while (!stop_) {
    changed_.wait(lock, [this] { return stop_ || busy_; });
    if (stop_) break;
    const unsigned long long work = work_;
    const auto moved_on = [&] { return stop_ || !busy_ || work_ != work; };
    while (!changed_.wait_for(lock, limit_, moved_on)) {
      ++breaks_;
      lock.unlock();
      database_.AbortFromAnotherThread();
      lock.lock();
    }
  }
}

}  // namespace db
