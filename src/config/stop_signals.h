#pragma once
// SIGINT and SIGTERM for a program with the embedded database engine. Both are blocked in every
// thread (call TakeStopSignals first thing in main, before any thread exists, so all inherit the
// mask) and taken by one thread of ours with sigwait: the engine's own handlers never run (they
// shut it down under an open connection and detach then spins), and no engine thread is
// interrupted mid-wait. Each signal then wakes the event loop through a socket pair.
//
//   int main(...) { TakeStopSignals(); QCoreApplication app(...); ...
//     StopSignalNotifier stop;  QObject::connect(&stop, &StopSignalNotifier::received, ...);

#include <QObject>
#include <QSocketNotifier>

// Blocks the signals and starts the thread that takes them. False when that could not be set up.
bool TakeStopSignals();

// Raises received() on the thread that made it (the event loop's) for every SIGINT or SIGTERM.
class StopSignalNotifier : public QObject {
  Q_OBJECT

 public:
  explicit StopSignalNotifier(QObject* parent = nullptr);

 signals:
  void received();

 private:
  QSocketNotifier notifier_;
};
