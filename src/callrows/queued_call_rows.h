#pragma once
// The Recorder's call rows written on a thread of their own, so the thread that decides takes
// (in the window program, the window's own) never waits for the database: a server that went
// away holds a write for the connect time-out, one that stopped answering for as long as the
// link is down.
//
// Each call goes, in order, through a queue to a DbCallRows on a second connection with the
// data module's settings (Firebird allows several per process). A call waits a moment for its
// answer, so a working database gives the record id at once (the call editor opens on it); when
// the answer is late it answers "not written now" (an empty id), later calls do not wait until
// the writer has caught up, and the writer completes the open take's row by the id it got itself. A call to a server that gets no answer within the connect
// time-out is broken off (db::Database does that for every connection to a server): the row then
// waits in the journal and is written once when the database is back, with growing pauses
// between attempts. Rows still queued when the program ends are written, or kept in the journal
// when the database does not answer in time. When the data module opens another database (its
// location was changed), UseConnection moves the writer there too. AttachToKeeper
// (attach_to_keeper.h) ties both to the data module's connection keeper.
//
//   QueuedCallRows rows(dm.fdbTel, ApplicationFolder() + "Journal");
//   connect(&rows, &QueuedCallRows::rowsWritten, ...reload the list...);
//   connect(&rows, &QueuedCallRows::notice, ...show it...);
//   AttachToKeeper(rows, dm.keeper(), dm.fdbTel);
//   rows.Start();                 // connects, writes what earlier runs kept
//   recorder.SetCallRows(&rows);

#include "db/database.h"
#include "recorder/call_rows.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QueuedCallRows : public QObject, public CallRowWriter {
  Q_OBJECT

 public:
  // `connection` says where and how to connect (copied now; UseConnection follows a change). Rows
  // that cannot be written wait in a journal in `journal_folder`.
  QueuedCallRows(const db::Database& connection, const QString& journal_folder, QObject* parent = nullptr);
  // Writes what is still queued on the open connection; what it does not take within the connect
  // time-out (or all of it, when the connection is down) waits in the journal for the next run.
  ~QueuedCallRows() override;

  // False when the journal cannot be kept (rows are then lost while the database is away).
  bool JournalUsable() const { return journal_usable_; }
  // Pauses between attempts to reconnect (tests use short ones); before Start.
  void SetReconnectPauses(int first_ms, int longest_ms);
  // Connects, says when it cannot (rows are kept), and writes the rows earlier runs kept.
  void Start();
  // Writes the rows waiting in the journal (queued), connecting at once when the connection is
  // down: for when the database is known to be back.
  void FlushJournal();
  // The data module has opened `connection`. When it is another database than the writer's (its
  // location was changed), the writer moves there: rows it keeps for the old one are written there
  // first while it answers, the take in progress is completed where its row is, and the rows from
  // the next take on go to the new one; databaseChanged says so.
  void UseConnection(const db::Database& connection);
  // Rows still waiting, as the writer sees them once everything queued before was handled.
  int WaitingRows();
  // Waits until everything queued so far has been handled.
  void Drain();
  // The program ends: no new attempts to connect; what is queued is written on the open connection
  // or kept in the journal, and the writer's thread ends. Lets the writer finish while the rest of
  // the program closes; the destructor waits for it (at most the connect time-out and a second).
  void End();

  bool IsOpen() const override;
  QString InsertTakeRow(const QDateTime& when, const QString& take_path) override;
  bool CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) override;
  bool SetLineCaller(const QString& record_id, const LineCaller& caller) override;
  QString InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) override;

 signals:
  // Rows were inserted or changed: a list that shows them reloads.
  void rowsWritten();
  // For the user, once each: rows are being kept for later, and they have been written.
  void notice(const QString& text);
  // Rows go to another database from the next take on: a list that shows them reads it.
  void databaseChanged();

 private:
  class Writer;
  // Queues `op` for the writer, in order with every other call.
  void Post(std::function<void(Writer&)> op);
  // Runs `op` on the writer; waits for its answer for a moment when the writer was idle.
  template <typename T>
  T Ask(std::function<T(Writer&)> op, T not_now);
  // Runs `op` on the writer after everything queued before it and waits for its answer.
  template <typename T>
  T Await(std::function<T(Writer&)> op);

  std::unique_ptr<Writer> writer_;
  QThread thread_;
  std::optional<QDeadlineTimer> ended_;  // End was called: the thread is done by then
  bool journal_usable_ = false;
  db::ConnectionSettings settings_;  // the database the writer was last told to use
  std::atomic<int> queued_{0};
  std::atomic<bool> behind_{false};  // an answer came late and the writer has not caught up yet
  int first_pause_ms_ = 1000;
  int longest_pause_ms_ = 30000;
  std::chrono::milliseconds answer_wait_{500};
};
