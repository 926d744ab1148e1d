#pragma once
// Reads made on a thread and a connection of their own, so a window never waits for the database
// (a server that went away holds a call for the connect time-out; a large table is read while the
// window goes on). Each read names where to connect, as the asking window's connection stands at
// that moment: the reader opens its connection there (again after a loss, or elsewhere after the
// database was moved) and runs the reads in the order they were asked. The answer comes back on
// the reader's own thread (the window's); a read that fails, or finds the database away, answers
// nullopt.
//
//   reader.Read<int>(dm.fdbTel, [](db::Database& db) { return UnreturnedMissedCallCount(db); },
//                    [this](std::optional<int> n) { if (n) ShowCount(*n); });

#include "db/database.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BackgroundReader : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundReader(QObject* parent = nullptr);
  // Reads not begun are dropped; the one in hand is waited for (at most the connect time-out and a
  // second) and then broken off.
  ~BackgroundReader() override;

  // `work` runs on the reader's thread with its connection and may raise db::DbError; `done` runs
  // here afterwards, unless the reader is destroyed first.
  template <typename T>
  void Read(const db::Database& where, std::function<T(db::Database&)> work, std::function<void(std::optional<T>)> done) {
    auto result = std::make_shared<std::optional<T>>();
    Post(
        where.Settings(), [result, work = std::move(work)](db::Database& database) { *result = work(database); },
        [result, done = std::move(done)] { done(std::move(*result)); });
  }

  // Reads asked for and not yet answered.
  int Pending() const { return pending_; }

 private:
  class Worker;
  void Post(const db::ConnectionSettings& where, std::function<void(db::Database&)> work, std::function<void()> answer);

  std::unique_ptr<Worker> worker_;
  QThread thread_;
  std::atomic<bool> ending_{false};
  int pending_ = 0;
};
