#pragma once
// Changes of the call table as they are committed anywhere: the trigger VESPERMALLOW_CHANGED posts
// the event of the same name after every insert, update and delete of a call row, and a desk waits
// for it with Firebird's event API instead of reading the table again and again.
//
//   CallTableEvents events;
//   QObject::connect(&events, &CallTableEvents::changed, list, [&] { reload(); });  // queued
//   events.Start(dm.fdbTel.Settings());   // a thread and an attachment of its own
//
// The listener attaches with the settings it is given (embedded file or server), queues its wait,
// and queues it again after each delivery. A connection that breaks (a server restart) is noticed
// within a second by a ping and attached again after a pause; `changed` is then given once, as rows
// may have changed meanwhile. `changed` leaves the listener's thread: receivers get it queued.

#include "db/database.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The event the trigger posts, and the trigger's name.
inline constexpr const char* kCallTableEvent = "VESPERMALLOW_CHANGED";

// The trigger's statement (for databases made before it existed).
std::string CallTableEventTriggerSql();

class CallTableEvents : public QObject {
  Q_OBJECT

 public:
  explicit CallTableEvents(QObject* parent = nullptr);
  ~CallTableEvents() override;
  CallTableEvents(const CallTableEvents&) = delete;
  CallTableEvents& operator=(const CallTableEvents&) = delete;

  // (Re)starts listening on the database these settings name; a running listener stops first.
  void Start(const db::ConnectionSettings& settings);
  // Stops and waits for the thread (a call in progress on the server is broken off).
  void Stop();
  // Attached, with the wait queued.
  bool Listening() const { return listening_; }
  // Pause between attempts to attach (default 1 s).
  void SetRetryPause(std::chrono::milliseconds pause) { retry_pause_ = pause; }

 signals:
  void changed();
  void listeningChanged(bool listening);

 private:
  struct Shared;
  void Run(db::ConnectionSettings settings);
  bool WaitFor(std::chrono::milliseconds how_long);  // false when stopping
  void SetListening(bool listening);

  std::thread thread_;
  // Shared with the callbacks, which the client library may hold on to after the listener is gone.
  std::shared_ptr<Shared> shared_;
  std::atomic<bool> listening_{false};
  std::chrono::milliseconds retry_pause_{1000};
};
