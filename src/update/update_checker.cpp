/*
 * Runs CheckForUpdates on a detached thread that fills a QPromise. UpdateChecker watches that
 * promise's future and re-emits its one result as finished on the checker's own thread; Start
 * refuses while the future runs.
 */
#include "update/update_checker.h"

#include <QPromise>

#include <memory>
#include <thread>

QFuture<UpdateCheckResult> CheckForUpdatesAsync(UpdateCheckRequest request) {
  auto promise = std::make_shared<QPromise<UpdateCheckResult>>();
  QFuture<UpdateCheckResult> future = promise->future();
  // The promise is started before the thread exists, so IsRunning is already true when Start
  // returns.
  promise->start();
  // The thread owns its copy of the request and the promise; nothing else is shared with it.
  std::thread([promise, request = std::move(request)] {
    promise->addResult(CheckForUpdates(request));
    promise->finish();
  }).detach();
  return future;
}

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<UpdateCheckResult>::finished, this, [this] {
    const QFuture<UpdateCheckResult> future = watcher_.future();
    // A future without a result yields a default result, whose code is kNothingNew.
    emit finished(future.resultCount() > 0 ? future.result() : UpdateCheckResult{});
  });
}

UpdateChecker::~UpdateChecker() { watcher_.disconnect(this); }

bool UpdateChecker::Start(UpdateCheckRequest request) {
  if (IsRunning()) return false;
  watcher_.setFuture(CheckForUpdatesAsync(std::move(request)));
  return true;
}

bool UpdateChecker::IsRunning() const { return watcher_.isRunning(); }
