#pragma once
// Bounds how long work on a connection may wait for the server. A server that went away fails a
// call after the connect time-out, but one that stopped answering on an open link (a network
// drop, a stopped server process) holds it for as long as the drop lasts. The owning thread
// marks each piece of work; a thread of the breaker's own breaks off the connection's call when
// one piece runs longer than the limit (again after each further limit), so the call fails as a
// lost connection and the owner's usual recovery takes over.
//
//   db::StalledCallBreaker breaker(database, std::chrono::seconds(5));
//   { db::StalledCallBreaker::Work work(breaker); ...calls on database... }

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

  class Work {
   public:
    explicit Work(StalledCallBreaker& breaker) : breaker_(breaker) { breaker_.Begin(); }
    ~Work() { breaker_.End(); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    StalledCallBreaker& breaker_;
  };

  // The work goes on: the limit counts from here (between the rows of a long batch).
  void Progress() { Begin(); }

  // Calls broken off so far.
  int Breaks() const;

 private:
  void Begin();
  void End();
  void Watch();

  Database& database_;
  const std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  unsigned long long work_ = 0;  // counts pieces of work, so one that ends is not taken for the next
  bool stop_ = false;
  int breaks_ = 0;
  std::thread thread_;
};

}  // namespace db
