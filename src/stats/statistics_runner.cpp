/*
 * Each lane owns a worker thread and its own connection copied from the given one. Start splits
 * the steps into one Job per lane and hands them over under mutex_, and Loop wakes on wake_ to
 * take its lane's job. RunJob runs the job's steps in order and posts each Apply back through the
 * runner's event queue. There a check against current_run_ drops anything from a run given up.
 * Start, Stop, a failure and the destructor all give up a run by raising current_run_ and
 * cancelling every connection.
 */
#include "stats/statistics_runner.h"

#include "db/db_error.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// Recognises a cancelled statement only by the text "cancel" anywhere in the error message; RunJob
// retries once on it.
bool WasCancelled(const db::DbError& e) { return std::string_view(e.what()).find("cancel") != std::string_view::npos; }

}  // namespace

StatisticsRunner::StatisticsRunner(const db::Database& connection, QObject* parent, int lanes) : QObject(parent) {
  for (int i = 0; i < std::max(1, lanes); ++i) {
    auto lane = std::make_unique<Lane>();
    lane->database.CopyConnectionSettings(connection);
    lanes_.push_back(std::move(lane));
  }
  // Threads start only after every lane exists, so lanes_ never grows while a thread runs, and
  // each thread's Lane reference stays at the fixed address its unique_ptr holds.
  for (auto& lane : lanes_) lane->thread = std::thread([this, &lane = *lane] { Loop(lane); });
}

StatisticsRunner::~StatisticsRunner() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    // Pending jobs are dropped and ending_ is set under the lock, so Loop breaks instead of
    // starting them.
    for (auto& lane : lanes_) lane->next.reset();
  }
  ++current_run_;
  CancelAll();
  wake_.notify_all();
  for (auto& lane : lanes_) lane->thread.join();
}

void StatisticsRunner::CancelAll() {
  for (auto& lane : lanes_) lane->database.CancelFromAnotherThread();
}

void StatisticsRunner::Start(std::vector<Step> steps) {
  const int run = ++current_run_;
  const auto lanes = lanes_.size();
  // One slot per lane: 3 steps on 2 lanes give lane 0 steps 0 and 2, and lane 1 step 1. A lane
  // left without steps keeps a null slot, which clears any job still waiting from the run before.
  std::vector<std::unique_ptr<Job>> jobs(lanes);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto& job = jobs[i % lanes];
    if (!job) {
      job = std::make_unique<Job>();
      job->run = run;
    }
    job->steps.push_back(std::move(steps[i]));
  }
  {
    const std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k < lanes; ++k) lanes_[k]->next = std::move(jobs[k]);
  }
  // Statements of the old run still going are cancelled; those lanes then see the new run number
  // and move on to the new job.
  if (running_) CancelAll();
  done_ = 0;
  total_ = static_cast<int>(steps.size());
  running_ = true;
  wake_.notify_all();
  // No step will post anything, so the end of an empty run is posted here.
  if (total_ == 0) {
    Post([this, run] {
      if (run != current_run_) return;
      running_ = false;
      emit finished(false, QString());
    });
  }
}

void StatisticsRunner::Stop() {
  if (!running_) return;
  {
    const std::lock_guard lock(mutex_);
    for (auto& lane : lanes_) lane->next.reset();
  }
  ++current_run_;
  CancelAll();
  running_ = false;
  emit finished(true, QString());
}

void StatisticsRunner::Post(std::function<void()> on_window_thread) {
  QMetaObject::invokeMethod(this, std::move(on_window_thread), Qt::QueuedConnection);
}

void StatisticsRunner::Loop(Lane& lane) {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this, &lane] { return ending_ || lane.next; });
      if (ending_) break;
      job = std::move(lane.next);
    }
    RunJob(lane, std::move(*job));
  }
  lane.database.Close();
}

void StatisticsRunner::RunJob(Lane& lane, Job job) {
  const int run = job.run;
  auto fail = [this, run](const QString& error) {
    Post([this, run, error] {
      if (run != current_run_) return;
      // The other lanes' statements of this run are of no use now.
      ++current_run_;
      CancelAll();
      running_ = false;
      emit finished(false, error);
    });
  };
  try {
    lane.database.Open();
  } catch (const db::DbError& e) {
    fail(QStringLiteral("데이터베이스에 연결할 수 없습니다.\n%1").arg(QString::fromLocal8Bit(e.what())));
    return;
  }
  for (Step& step : job.steps) {
    if (run != current_run_) return;
    Apply apply;
    for (int attempt = 0; !apply; ++attempt) {
      try {
        apply = step(lane.database);
        // A step returning no Apply still counts: the no-op ends the retry loop and is posted for
        // progress.
        if (!apply) apply = [] {};
      } catch (const db::DbError& e) {
        if (run != current_run_) return;  // stopped, or a newer run took over
        // A cancel meant for the run before may reach this run's first statement: once more.
        if (attempt == 0 && WasCancelled(e)) continue;
        fail(QStringLiteral("통계를 읽을 수 없습니다.\n%1").arg(QString::fromLocal8Bit(e.what())));
        return;
      }
    }
    Post([this, run, apply] {
      if (run != current_run_) return;
      apply();
      ++done_;
      emit progress(done_, total_);
      if (done_ == total_) {
        running_ = false;
        emit finished(false, QString());
      }
    });
  }
}
