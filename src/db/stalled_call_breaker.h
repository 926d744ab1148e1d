#pragma once
// Bounds how long a call on a connection may wait for the server. A server that went away fails a
// call after the connect time-out, but one that stopped answering on an open link (a network
// drop, a stopped server process) holds it for as long as the drop lasts. The owning thread
// marks the start and end of each call; a thread of the breaker's own breaks off the connection's
// call when one runs longer than the limit (again after each further limit), so the call fails as
// a lost connection and the owner's usual recovery takes over. db::Database does this for every
// call on a connection to a server (Database::Call).
//
//   db::StalledCallBreaker breaker(database, std::chrono::seconds(5));
//   breaker.Begin(); ...one call on database...; breaker.End();

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

class Database;

class StalledCallBreaker {
 public:
  StalledCallBreaker(Database& database, std::chrono::milliseconds limit);
  ~StalledCallBreaker();
  StalledCallBreaker(const StalledCallBreaker&) = delete;
  StalledCallBreaker& operator=(const StalledCallBreaker&) = delete;

  // A call starts (the limit counts from here) and ends.
  void Begin();
  void End();

  // Calls broken off so far.
  int Breaks() const;

 private:
  void Watch();

  Database& database_;
  const std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  unsigned long long work_ = 0;  // counts calls, so one that ends is not taken for the next
  std::chrono::steady_clock::time_point started_;  // of the current call
  // The watcher waits for a call to begin; otherwise it sleeps until the current call's limit and
  // finds out then whether the call ended, so a run of short calls does not wake it for each.
  bool idle_ = false;
  bool stop_ = false;
  int breaks_ = 0;
  std::thread thread_;
};

}  // namespace db
