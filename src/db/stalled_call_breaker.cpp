/*
 * A watcher thread, started in the constructor, shares the call state with the owning thread under
 * mutex_ and changed_. Begin counts a new call and stamps its start, waking the watcher only when
 * it is idle. The watcher sleeps until that call's deadline; if the same call is still busy, it
 * counts a break and aborts from its own thread. The destructor sets stop_ and joins.
 */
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
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    busy_ = true;
    ++work_;
    started_ = std::chrono::steady_clock::now();
    wake = idle_;
  }
  if (wake) changed_.notify_all();
}

void StalledCallBreaker::End() {
  const std::lock_guard lock(mutex_);
  busy_ = false;
}

int StalledCallBreaker::Breaks() const {
  const std::lock_guard lock(mutex_);
  return breaks_;
}

void StalledCallBreaker::Watch() {
  pthread_setname_np(pthread_self(), "vm-db-breaker");
  std::unique_lock lock(mutex_);
  while (!stop_) {
    idle_ = true;
    changed_.wait(lock, [this] { return stop_ || busy_; });
    idle_ = false;
    unsigned long long work = 0;
    std::chrono::steady_clock::time_point deadline;
    while (!stop_ && busy_) {
      if (work_ != work) {
        work = work_;
        // A call that began 3 s ago under a 5 s limit is broken 2 s from now.
        deadline = started_ + limit_;
      }
      if (changed_.wait_until(lock, deadline, [&] { return stop_ || !busy_ || work_ != work; })) continue;
      ++breaks_;
      // The lock is released during the abort, so Begin and End on the owning thread are not held
      // up.
      lock.unlock();
      database_.AbortFromAnotherThread();
      lock.lock();
      deadline += limit_;  // again after each further limit
    }
  }
}

}  // namespace db
