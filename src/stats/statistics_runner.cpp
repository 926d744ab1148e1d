#include "stats/statistics_runner.h"

#include "db/db_error.h"

#include <QMetaObject>

namespace {

bool WasCancelled(const db::DbError& e) { return std::string_view(e.what()).find("cancel") != std::string_view::npos; }

}  // namespace

StatisticsRunner::StatisticsRunner(const db::Database& connection, QObject* parent) : QObject(parent) {
  database_.CopyConnectionSettings(connection);
  thread_ = std::thread([this] { Loop(); });
}

StatisticsRunner::~StatisticsRunner() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    next_.reset();
  }
  ++current_run_;
  database_.CancelFromAnotherThread();
  wake_.notify_all();
  thread_.join();
}

void StatisticsRunner::Start(std::vector<Step> steps) {
  auto job = std::make_unique<Job>();
  job->run = ++current_run_;
  job->steps = std::move(steps);
  {
    const std::lock_guard lock(mutex_);
    next_ = std::move(job);
  }
  if (running_) database_.CancelFromAnotherThread();
  running_ = true;
  wake_.notify_all();
}

void StatisticsRunner::Stop() {
  if (!running_) return;
  {
    const std::lock_guard lock(mutex_);
    next_.reset();
  }
  ++current_run_;
  database_.CancelFromAnotherThread();
  running_ = false;
  emit finished(true, QString());
}

void StatisticsRunner::Post(std::function<void()> on_window_thread) {
  QMetaObject::invokeMethod(this, std::move(on_window_thread), Qt::QueuedConnection);
}

void StatisticsRunner::Loop() {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || next_; });
      if (ending_) break;
      job = std::move(next_);
    }
    RunJob(std::move(*job));
  }
  database_.Close();
}

void StatisticsRunner::RunJob(Job job) {
  const int run = job.run;
  auto fail = [this, run](const QString& error) {
    Post([this, run, error] {
      if (run != current_run_) return;
      running_ = false;
      emit finished(false, error);
    });
  };
  try {
    database_.Open();
  } catch (const db::DbError& e) {
    fail(QStringLiteral("데이터베이스에 연결할 수 없습니다.\n%1").arg(QString::fromLocal8Bit(e.what())));
    return;
  }
  const int total = static_cast<int>(job.steps.size());
  for (int i = 0; i < total; ++i) {
    if (run != current_run_) return;
    Apply apply;
    for (int attempt = 0; !apply; ++attempt) {
      try {
        apply = job.steps[i](database_);
        if (!apply) apply = [] {};
      } catch (const db::DbError& e) {
        if (run != current_run_) return;  // stopped, or a newer run took over
        // A cancel meant for the run before may reach this run's first statement: once more.
        if (attempt == 0 && WasCancelled(e)) continue;
        fail(QStringLiteral("통계를 읽을 수 없습니다.\n%1").arg(QString::fromLocal8Bit(e.what())));
        return;
      }
    }
    Post([this, run, apply, done = i + 1, total] {
      if (run != current_run_) return;
      apply();
      emit progress(done, total);
      if (done == total) {
        running_ = false;
        emit finished(false, QString());
      }
    });
  }
  if (total == 0) {
    Post([this, run] {
      if (run != current_run_) return;
      running_ = false;
      emit finished(false, QString());
    });
  }
}
