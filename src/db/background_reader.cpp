#include "db/background_reader.h"

#include "db/schema_upgrade.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

class BackgroundReader::Worker : public QObject {
 public:
  // Runs `work` on a connection to `where`; false when the database could not be reached or the
  // read failed.
  bool Run(const db::ConnectionSettings& where, const std::function<void(db::Database&)>& work) {
    if (!Connect(where)) return false;
    try {
      work(database);
      return true;
    } catch (const db::DbError&) {
      if (!database.Connected()) database.Close();  // the next read connects again
      return false;
    }
  }

  void Close() { database.Close(); }

  db::Database database;
  std::atomic<int> timeout_s{5};  // the connection's, for the window's thread

 private:
  bool Connect(const db::ConnectionSettings& where) {
    if (database.Connected() && database.Settings() == where) return true;
    database.Close();
    database.ApplySettings(where);
    timeout_s = where.connect_timeout;
    try {
      database.Open();
      UpgradeSchema(database);  // an older database read before the window's connection upgraded it
      return true;
    } catch (const db::DbError&) {
      database.Close();
      return false;
    }
  }
};

BackgroundReader::BackgroundReader(QObject* parent) : QObject(parent), worker_(std::make_unique<Worker>()) {
  thread_.setObjectName(QStringLiteral("vm-reads"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

BackgroundReader::~BackgroundReader() {
  ending_ = true;
  Worker* worker = worker_.get();
  QMetaObject::invokeMethod(worker, [worker] {
    worker->Close();
    QThread::currentThread()->quit();
  }, Qt::QueuedConnection);
  const auto limit = std::chrono::seconds(std::max(1, worker->timeout_s.load()) + 1);
  if (!thread_.wait(QDeadlineTimer(limit))) {
    worker->database.AbortFromAnotherThread();
    thread_.wait();
  }
  worker_.reset();
}

void BackgroundReader::Post(const db::ConnectionSettings& where, std::function<void(db::Database&)> work,
                            std::function<void()> answer) {
  ++pending_;
  Worker* worker = worker_.get();
  QMetaObject::invokeMethod(worker, [this, worker, where, work = std::move(work), answer = std::move(answer)]() mutable {
    if (ending_) return;
    worker->Run(where, work);
    // Answered on this object's thread; dropped with the object when it is gone by then.
    QMetaObject::invokeMethod(this, [this, answer = std::move(answer)] {
      --pending_;
      answer();  // a failed read left its result empty
    }, Qt::QueuedConnection);
  }, Qt::QueuedConnection);
}
