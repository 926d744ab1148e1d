#pragma once
// Waits for a condition while the Qt event loop runs, for GoogleTest tests. (QTest's QTRY_*
// macros report to QTest, not to GoogleTest, so a failure inside them would go unseen here.)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}
