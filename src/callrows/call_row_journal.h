#pragma once
// Call rows waiting for the database, kept on disk so that a take's row survives a database that
// is away and a restart of the program while it is away.
//
// Each process keeps its own file in the journal folder (owner-only, 0700/0600), holding an
// advisory lock on a companion ".lock" file for as long as it lives. A process that finds a
// journal whose lock it can take knows its owner has ended and adopts the rows (Adopt), so two
// programs sharing an application folder never write the same row twice. Every change replaces
// the file atomically (written beside it, synced, renamed over it).
//
//   CallRowJournal journal(ApplicationFolder() + "Journal");
//   PendingCallRow row; row.stime = ...; journal.Put(row);   // row.key is set
//   for (PendingCallRow& r : journal.Rows()) { ...write...; journal.Remove(r.key); }

#include <QString>

#include <string>
#include <vector>

struct PendingCallRow {
  QString key;            // unique within the folder; set by Put for a new row
  std::string record_id;  // empty until drawn from the database
  bool inserted = false;  // the row is known to be in the database
  bool open = true;       // its take has not ended yet
  std::string inout;      // CP949 bytes
  std::string stime;      // "yyyy-mm-dd hh:nn:ss"
  std::string etime;
  std::string recfile;    // the file name, as the row holds it
  QString path;           // the take's file, to complete the row of a take whose program ended
  long long size = 0;
  // What the line told about the call (inout above, the number, the missed state): still to be
  // written to the row, with the customer found by the number when it is.
  bool caller_pending = false;
  std::string telno;  // ASCII, as the row holds it
  std::string state;  // CP949 bytes
};

class CallRowJournal {
 public:
  explicit CallRowJournal(QString folder);
  ~CallRowJournal();
  CallRowJournal(const CallRowJournal&) = delete;
  CallRowJournal& operator=(const CallRowJournal&) = delete;

  // False when the folder or this process's files cannot be made (the reason in error()).
  bool Usable() const { return fd_lock_ >= 0; }
  const QString& error() const { return error_; }
  const QString& folder() const { return folder_; }
  QString FilePath() const { return file_; }

  // Adds a row (a new key is given when row.key is empty) or replaces the row with its key.
  // False when the file could not be written.
  bool Put(PendingCallRow& row);
  bool Remove(const QString& key);
  const std::vector<PendingCallRow>& Rows() const { return rows_; }
  const PendingCallRow* Find(const QString& key) const;
  bool Empty() const { return rows_.empty(); }

  // Takes over the rows of journals whose process has ended; returns how many rows were taken.
  int Adopt();

 private:
  bool Save();

  QString folder_;
  QString file_;
  QString lock_file_;
  QString error_;
  int fd_lock_ = -1;
  long long next_key_ = 0;
  std::vector<PendingCallRow> rows_;
};

// The journal file format, for tests: one header line, then one row per line.
QByteArray FormatJournal(const std::vector<PendingCallRow>& rows);
std::vector<PendingCallRow> ParseJournal(const QByteArray& text);
