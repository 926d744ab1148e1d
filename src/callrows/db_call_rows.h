#pragma once
// Call rows of takes in the table VESPERMALLOW. The row is inserted at the take's start and
// completed at the end with one UPDATE by its record id.
//
// A row that cannot be written (the database is away) is not lost: with a journal
// (UseJournal) it waits there, survives a restart, and is written once when the database is back
// (FlushJournal, run by the owner when the data module's keeper reports the connection restored,
// and at start). Exactly once: a waiting row gets its record id before it is written, and is
// inserted only when no row has that id, so a write whose journal entry outlived it (a crash
// between the two) is not doubled.
//
// What the line told about a call goes the same way: a missed call's row waits like a take's,
// and the number, direction and state for a row that waits, or that cannot be updated now, wait
// with it; the customer is looked up by the number when the row is written.

#include "callrows/call_row_journal.h"
#include "callrows/call_row_statements.h"
#include "recorder/call_rows.h"

#include <functional>
#include <memory>

namespace db {
class Database;
}  // namespace db

class DbCallRows : public CallRowWriter {
 public:
  explicit DbCallRows(db::Database& database);
  ~DbCallRows() override;

  // Rows that cannot be written wait in a journal in `folder` (made owner-only when missing).
  // False when the journal cannot be kept there (rows are then lost while the database is away).
  bool UseJournal(const QString& folder);
  const CallRowJournal* journal() const { return journal_.get(); }

  bool IsOpen() const override;
  QString InsertTakeRow(const QDateTime& when, const QString& take_path) override;
  bool CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) override;
  bool SetLineCaller(const QString& record_id, const LineCaller& caller) override;
  QString InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) override;

  // Writes the rows waiting in the journal, taking over those of programs that ended meanwhile;
  // returns how many were written. Does not open the connection itself.
  int FlushJournal();
  // Rows still waiting: of ended takes, not yet inserted, or with the line's caller not yet written.
  int WaitingRows() const;
  // A take's row was inserted (or kept) and not completed yet.
  bool TakeOpen() const { return !open_id_.isEmpty() || !open_key_.isEmpty(); }

  // Called after each row inserted at once.
  std::function<void()> AfterInsert;
  // Opens the connection again after a write failed (the data module's ConnectDatabase).
  std::function<bool()> Reconnect;
  // Messages for the user, once each: rows are being kept for later, and they have been written.
  std::function<void(const QString&)> OnNotice;

  // Says once (until the rows are written) that rows are being kept for later.
  void AnnounceKept();

  static QString KeptText();
  static QString WrittenText(int rows);

 private:
  bool EnsureConnected();
  // Inserts `row` (a new id from `when`) now, or keeps it in the journal; the record id when it
  // was written and is still open.
  QString InsertOrKeep(PendingCallRow& row, const QDateTime& when);
  // The open take's entry in the journal: its row waiting, or the note that a written row is open.
  const PendingCallRow* OpenEntry() const;
  // The open take's row while it waits in the journal (or has a change waiting there).
  const PendingCallRow* KeptOpenRow() const;
  void WriteWaiting(PendingCallRow& row);
  void CompleteFromFile(PendingCallRow& row);

  db::Database& database_;
  CallRowStatements statements_;
  std::unique_ptr<CallRowJournal> journal_;
  QString open_key_;  // the take in progress's entry in the journal
  // The take in progress when its row was written: a change that cannot be written is kept with these.
  QString open_id_;
  QString open_path_;
  std::string open_stime_;
  bool announced_ = false;
  int written_since_kept_ = 0;
};
