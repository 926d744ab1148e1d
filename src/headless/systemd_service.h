#pragma once
// Talking to systemd when it runs the recorder as a Type=notify service: READY=1 once the input
// and the database have been opened, STATUS= with the recorder's state, and WATCHDOG=1 while the
// thread that handles the sound blocks is alive. Without NOTIFY_SOCKET (not under systemd, or
// another Type=) every call does nothing.
//
// The watchdog is pinged from a timer on the thread that handles the blocks, at a quarter of the unit's
// WatchdogSec=, and only when that thread handled a block since the last ping or knows why none
// comes (the input is lost and being looked for again, the input file has ended). A thread stuck
// in the sound library or the file system stops both, and systemd restarts the recorder; a lost
// device, which the recorder recovers from by itself, does not.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class SystemdService : public QObject {
  Q_OBJECT

 public:
  explicit SystemdService(QObject* parent = nullptr);

  bool Supervised() const { return supervised_; }
  void Ready();
  void Status(const QString& text);
  void Stopping();

  // The watchdog's interval asked for by the unit, 0 when none.
  long long WatchdogIntervalMs() const { return watchdog_ms_; }
  // Starts pinging (when the unit asks for it). `quiet_reason` says whether blocks may rightly
  // stop coming; BlockHandled() notes one that was handled.
  void StartWatchdog(std::function<bool()> quiet_reason);
  void BlockHandled() { block_seen_ = true; }

 private:
  void Tick();

  bool supervised_ = false;
  long long watchdog_ms_ = 0;
  bool block_seen_ = false;
  std::function<bool()> quiet_reason_;
  QTimer timer_;
};
