#pragma once
// Runs the statistics' statements off the window thread, on connections of its own (copies of the
// window's settings), one run at a time. Each step reads on a worker thread and returns what to do
// with its result on the window thread. With more than one lane the steps are shared out (step i
// to lane i % lanes, each lane in order, each on its own connection), so independent statements
// run side by side and their results come in as they finish. A new run, Stop or a failing step
// cancels the statements in progress (db::Database::CancelFromAnotherThread), and the results of a
// run given up are dropped.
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

  explicit StatisticsRunner(const db::Database& connection, QObject* parent = nullptr, int lanes = 1);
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
  struct Lane {
    db::Database database;  // used on the lane's thread only (and cancelled from others)
    std::unique_ptr<Job> next;
    std::thread thread;
  };
  void Loop(Lane& lane);
  void RunJob(Lane& lane, Job job);
  void Post(std::function<void()> on_window_thread);
  void CancelAll();

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::atomic<int> current_run_{0};  // the run the window waits for; older ones are given up
  bool running_ = false;             // window thread's view
  int done_ = 0, total_ = 0;         // steps of the current run applied, of all
};
