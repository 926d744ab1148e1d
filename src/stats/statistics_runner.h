#pragma once
// Runs the statistics' statements off the window thread, on a connection of its own (a copy of the
// window's settings), one run at a time. Each step reads on that thread and returns what to do
// with its result on the window thread; a new run or Stop cancels the statement in progress
// (db::Database::CancelFromAnotherThread), and the results of a run given up are dropped.
//
//   StatisticsRunner runner(dm.fdbTel);
//   runner.Start({[](db::Database& db) { auto top = ReadTopCallers(db, s.top_callers);
//                                        return [=] { Show(top); }; }});
//   connect(&runner, &StatisticsRunner::progress, ...);  connect(&runner, &StatisticsRunner::finished, ...);

#include "db/database.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class StatisticsRunner : public QObject {
  Q_OBJECT

 public:
  using Apply = std::function<void()>;
  using Step = std::function<Apply(db::Database&)>;

  explicit StatisticsRunner(const db::Database& connection, QObject* parent = nullptr);
  ~StatisticsRunner() override;

  // Gives up the run in progress (if any) and starts these steps in order.
  void Start(std::vector<Step> steps);
  // Gives up the run in progress; `finished(true, ...)` follows when one was running.
  void Stop();
  bool Running() const { return running_; }

 signals:
  // After each step of the current run, on the window thread.
  void progress(int done, int total);
  // The current run ended: all steps done, stopped, or failed with a Korean message.
  void finished(bool stopped, const QString& error);

 private:
  struct Job {
    int run = 0;
    std::vector<Step> steps;
  };
  void Loop();
  void RunJob(Job job);
  void Post(std::function<void()> on_window_thread);

  db::Database database_;  // used on the worker thread only (and cancelled from others)
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<Job> next_;
  bool ending_ = false;
  std::atomic<int> current_run_{0};  // the run the window waits for; older ones are given up
  bool running_ = false;             // window thread's view
  std::thread thread_;
};
