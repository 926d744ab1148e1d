#pragma once
// Keeps the data module's connection coming back. The client library never reconnects by itself:
// when a call finds the connection gone, or an attempt to open it fails, the keeper tries again
// after a pause that grows (1 s, 2 s, 4 s ... at most 30 s) and says when it is back. Between its
// attempts ConnectDatabase answers false at once, so a server that does not answer holds the
// window only during an attempt, for at most the connect time-out.
//
//   keeper.Report(ok)       after every attempt to open the connection
//   keeper.NoteLost()       a call on the open connection found it gone (inside that call);
//                           NoteLost(false) when the server did not answer: the first attempt
//                           then waits for the first pause
//   keeper.Waiting()        a pause is running: do not try now
//   signals lost() once per outage, restored() when the connection is open again, opened() after
//   every successful opening (also one to another database); all are delivered through the event
//   loop, never from inside a database call.

#include <QObject>
#include <QTimer>

#include <functional>

class ConnectionKeeper : public QObject {
  Q_OBJECT

 public:
  // `attempt` opens the connection and reports through Report (the data module's ConnectDatabase).
  explicit ConnectionKeeper(std::function<void()> attempt, QObject* parent = nullptr);

  void Report(bool connected);
  // `try_at_once`: the next use may reopen it at once (a restarted server is usually back).
  void NoteLost(bool try_at_once = true);
  // The connection was closed on purpose: no more attempts, no outage.
  void Stop();
  bool Waiting() const { return down_ && timer_.isActive(); }
  bool Down() const { return down_; }
  int NextPauseMs() const { return pause_ms_; }

  // The first pause and the longest (tests use short ones).
  void SetPauses(int first_ms, int longest_ms);
  int FirstPauseMs() const { return first_ms_; }
  int LongestPauseMs() const { return longest_ms_; }

 signals:
  void lost();
  void restored();
  void opened();

 private:
  void Schedule(int ms);

  std::function<void()> attempt_;
  QTimer timer_;
  bool down_ = false;
  int first_ms_ = 1000;
  int longest_ms_ = 30000;
  int pause_ms_ = 1000;
};
