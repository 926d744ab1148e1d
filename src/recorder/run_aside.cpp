/*
 * Runs work on a detached thread and waits on a shared Aside flag for at most `wait`. Each thread
 * holds the Aside through a shared_ptr, so it lives as long as the last thread that uses it. On a
 * timeout, a second detached watcher waits stuck_after longer and reports once if the work is
 * still not over.
 */
#include "recorder/run_aside.h"

#include "config/library_messages.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Aside {
  std::mutex mutex;
  std::condition_variable over_changed;
  bool over = false;
};

}  // namespace

bool RunAside(std::function<void()> work, std::chrono::milliseconds wait, std::chrono::milliseconds stuck_after,
              const char* what) {
  auto aside = std::make_shared<Aside>();
  std::thread([aside, work = std::move(work)] {
    work();
    std::lock_guard lock(aside->mutex);
    // Set under the mutex, so neither waiter misses the notification between checking the flag and
    // sleeping.
    aside->over = true;
    aside->over_changed.notify_all();
  }).detach();
  std::unique_lock lock(aside->mutex);
  if (aside->over_changed.wait_for(lock, wait, [&] { return aside->over; })) return true;
  // Released so that the work's thread and the watcher can take the mutex once this call has
  // returned false.
  lock.unlock();
  // Nobody waits for it any more but this watcher, which only tells when it is given up.
  std::thread([aside, stuck_after, name = std::string(what)] {
    std::unique_lock watched(aside->mutex);
    if (!aside->over_changed.wait_for(watched, stuck_after, [&] { return aside->over; })) {
      const std::string line = name + ": not over after " + std::to_string(stuck_after.count()) +
                               " ms; left to itself (its thread and what it holds stay until the program ends)";
      library_messages::Report("recorder", line.c_str());
    }
  }).detach();
  return false;
}
