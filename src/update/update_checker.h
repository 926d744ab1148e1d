#pragma once
// Runs the update check on a thread of its own, so the window paints and answers while the server
// is asked. The result comes back on the thread that started the check.

#include "update/update_check.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

// The check on a new thread; the future holds its one result.
QFuture<UpdateCheckResult> CheckForUpdatesAsync(UpdateCheckRequest request);

class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  explicit UpdateChecker(QObject* parent = nullptr);
  // Never waits: a check still running is left to end on its own thread, which owns all it uses,
  // and its answer goes nowhere. The end of the program must not wait for a server.
  ~UpdateChecker() override;

  // Starts a check; false (and nothing started) while one is running.
  bool Start(UpdateCheckRequest request);
  bool IsRunning() const;

 signals:
  void finished(const UpdateCheckResult& result);

 private:
  QFutureWatcher<UpdateCheckResult> watcher_;
};
