/*
 * Writes one call row per take into a database table and, when the database cannot be reached,
 * keeps rows in a journal to write them later. InsertTakeRow draws a record id and inserts the row
 * at the take's start, through the recent list's dataset when it is active and otherwise with a
 * plain INSERT. CompleteTakeRow later sets the end time and size by that id. A step that fails
 * puts the row in the journal, and FlushJournal writes the waiting rows once a connection is back.
 * open_key_ ties the running take to its journal row, while announced_ and written_since_kept_
 * give the user one notice when rows start being kept and one when all are written.
 */
#include "recorder/db_call_rows.h"

#include "config/cp949.h"
#include "config/date_time.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/record_id.h"
#include "db/shared_statements.h"
#include "recorder/wave_file.h"

#include <QFileInfo>

#include <exception>

namespace {

// Reads a journal row's stored start time back. Text that does not match this exact pattern gives
// the current time, so an id can still be drawn for the row.
QDateTime ParseRowTime(const std::string& text) {
  const QDateTime t = QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return t.isValid() ? t : QDateTime::currentDateTime();
}

// The same insert serves a new take and a row written from the journal.
void InsertCallRow(db::Query& insert, const PendingCallRow& row) {
  insert.SetSQL("INSERT INTO VESPERMALLOW (OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE) "
                "VALUES (:OID, :INOUT, :STIME, :ETIME, :RECFILE, :RECFILESIZE)");
  insert.SetParam("OID", row.record_id);
  insert.SetParam("INOUT", row.inout);
  insert.SetParam("STIME", row.stime);
  insert.SetParam("ETIME", row.etime);
  insert.SetParam("RECFILE", row.recfile);
  insert.SetParam("RECFILESIZE", static_cast<std::int64_t>(row.size));
  insert.Exec();
}

}  // namespace

DbCallRows::DbCallRows(db::DataSet* recent_list) : database_(recent_list->database()), dataset_(recent_list) {}

DbCallRows::DbCallRows(db::Database& database) : database_(database) {}

DbCallRows::~DbCallRows() = default;

bool DbCallRows::Open() { return database_.Connected(); }

// The journal is kept only when it is usable in `folder`. Without one, a row that cannot be
// written gets no id and is not kept anywhere.
bool DbCallRows::UseJournal(const QString& folder) {
  journal_ = std::make_unique<CallRowJournal>(folder);
  if (journal_->Usable()) return true;
  journal_.reset();
  return false;
}

// Counts as open while a journal exists, even with the database down, because rows can still be
// kept.
bool DbCallRows::IsOpen() const { return journal_ || database_.Connected(); }

QString DbCallRows::KeptText() {
  return QStringLiteral("데이터베이스에 연결할 수 없습니다. 통화 기록은 보관해 두었다가 다시 연결되면 기록합니다.");
}

QString DbCallRows::WrittenText(int rows) {
  if (rows == 0) return QStringLiteral("데이터베이스에 다시 연결되었습니다.");
  return QStringLiteral("데이터베이스에 다시 연결되어 보관해 둔 통화 기록 %1건을 기록했습니다.").arg(rows);
}

// Reconnect runs only when the database is not connected and a callback is set.
bool DbCallRows::EnsureConnected() { return database_.Connected() || (Reconnect && Reconnect()); }

void DbCallRows::InsertNow(const PendingCallRow& row) {
  // Going through the active dataset lets the recent list show the new row. RECFILESIZE is left
  // out here because the size only comes with completion.
  if (dataset_ && dataset_->Active()) {
    try {
      dataset_->First();
      dataset_->Insert();
      dataset_->FieldByName("OID").SetAsString(row.record_id);
      dataset_->FieldByName("INOUT").SetAsString(row.inout);
      dataset_->FieldByName("STIME").SetAsString(row.stime);
      dataset_->FieldByName("ETIME").SetAsString(row.etime);
      dataset_->FieldByName("RECFILE").SetAsString(row.recfile);
      dataset_->Post();
    } catch (const std::exception&) {
      // Cancel takes the dataset out of its half-made insert. Its own error is swallowed so that
      // the first exception reaches InsertTakeRow and the row is journaled.
      try {
        dataset_->Cancel();
      } catch (const std::exception&) {
      }
      throw;
    }
    return;
  }
  db::Query insert(database_);
  InsertCallRow(insert, row);
}

QString DbCallRows::InsertTakeRow(const QDateTime& when, const QString& take_path) {
  // A new take drops any link to an earlier journal row.
  open_key_.clear();
  PendingCallRow row;
  row.inout = cp949::FromQStringLossy(QStringLiteral("수신"));
  row.stime = FormatDateTime(when).toStdString();
  // The end time equals the start time until CompleteTakeRow sets it.
  row.etime = row.stime;
  row.recfile = QFileInfo(take_path).fileName().toStdString();
  row.path = take_path;
  if (EnsureConnected()) {
    try {
      row.record_id = NextRecordId(database_, when);
      InsertNow(row);
      if (AfterInsert) AfterInsert();
      return QString::fromStdString(row.record_id);
    } catch (const std::exception&) {
      // Kept below; an id already drawn stays with the row (the insert may have reached the table).
    }
  }
  // With no journal, or one that cannot be written, the take gets no id and no kept row.
  if (!journal_ || !journal_->Put(row)) return {};
  // Marks this row as the running take, so FlushJournal does not close it from its file.
  open_key_ = row.key;
  // A server restarted while we were idle is usually back already.
  if (Reconnect && Reconnect()) FlushJournal();
  // The flush may already have inserted the row. In that case its id is handed back and the
  // journal entry removed, so completion goes through the plain UPDATE path.
  const PendingCallRow* kept = journal_->Find(open_key_);
  if (kept && kept->inserted) {
    // Written after all: from here on the take is completed by its id like any other.
    const QString id = QString::fromStdString(kept->record_id);
    journal_->Remove(open_key_);
    open_key_.clear();
    return id;
  }
  AnnounceKept();
  return {};
}

bool DbCallRows::CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) {
  const std::string etime = FormatDateTime(end).toStdString();
  PendingCallRow row;
  // With an id, a direct UPDATE is tried first. If it fails, the completion is journaled as an
  // already inserted row, and a later flush then runs only the UPDATE.
  if (!record_id.isEmpty()) {
    if (EnsureConnected() &&
        ExecUpdateWithParams(database_, "VESPERMALLOW", "WHERE oid = :OID ",
                             "SET etime = :ETIME, recfilesize = :RECFILESIZE ",
                             {{"OID", db::Value(record_id.toStdString())},
                              {"ETIME", db::Value(etime)},
                              {"RECFILESIZE", db::Value(static_cast<std::int64_t>(size))}}))
      return true;
    if (!journal_) return false;
    row.record_id = record_id.toStdString();
    row.inserted = true;  // the id came from a written row
  } else {
    // No id: the take's row waits in the journal, or the take got none.
    const PendingCallRow* kept = journal_ && !open_key_.isEmpty() ? journal_->Find(open_key_) : nullptr;
    // With no journal row for the take there is nothing to complete.
    if (!kept) return false;
    row = *kept;
  }
  open_key_.clear();
  row.open = false;
  row.etime = etime;
  row.size = size;
  if (!journal_->Put(row)) return false;
  if (EnsureConnected()) FlushJournal();
  // The row counts as written only if the flush removed it. If it is still in the journal it
  // waits, and the caller gets false.
  if (journal_->Find(row.key)) {
    AnnounceKept();
    return false;
  }
  return true;
}

void DbCallRows::CompleteFromFile(PendingCallRow& row) {
  // The take ended with its program: its file tells how long it ran and how much it holds.
  const QFileInfo file(row.path);
  row.open = false;
  // A missing file leaves the end time equal to the start time and keeps the size the row already
  // had. A negative data size is stored as 0.
  if (file.exists()) {
    row.etime = FormatDateTime(file.lastModified()).toStdString();
    row.size = std::max(0LL, WaveDataSize(row.path));
  }
}

void DbCallRows::WriteWaiting(PendingCallRow& row) {
  if (row.record_id.empty()) {
    row.record_id = NextRecordId(database_, ParseRowTime(row.stime));
    // The id is on disk before the row is written: a retry finds the row by it.
    if (!journal_->Put(row)) throw db::DbError("the journal cannot be written");
  }
  // The existence check and the insert share one transaction, so a row whose earlier insert
  // reached the table (same id) is not inserted twice.
  if (!row.inserted) {
    db::Transaction transaction(database_, db::Transaction::Kind::Update);
    db::Query check(database_, transaction);
    check.SetAutoCommit(false);
    check.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW WHERE OID = :OID");
    check.SetParam("OID", row.record_id);
    check.Exec();
    const bool there = check.FieldAt(0).AsInteger() > 0;
    check.Close();
    if (!there) {
      db::Query insert(database_, transaction);
      insert.SetAutoCommit(false);
      InsertCallRow(insert, row);
    }
    transaction.Commit();
    row.inserted = true;
    // A row that is still open is saved back as inserted and stays in the journal until its take
    // completes.
    if (row.open) {
      journal_->Put(row);
      return;
    }
  }
  if (row.open) return;
  db::Query update(database_);
  update.SetSQL("UPDATE VESPERMALLOW SET ETIME = :ETIME, RECFILESIZE = :RECFILESIZE WHERE OID = :OID");
  update.SetParam("ETIME", row.etime);
  update.SetParam("RECFILESIZE", static_cast<std::int64_t>(row.size));
  update.SetParam("OID", row.record_id);
  update.Exec();
  // The row is removed only after the UPDATE has run. Any exception above leaves it in the journal
  // for the next flush.
  journal_->Remove(row.key);
}

int DbCallRows::FlushJournal() {
  if (!journal_) return 0;
  journal_->Adopt();
  // The loop works on a copy, so each change is saved back with Put.
  std::vector<PendingCallRow> rows = journal_->Rows();
  for (PendingCallRow& row : rows)
    if (row.open && row.key != open_key_) {
      CompleteFromFile(row);
      journal_->Put(row);
    }
  // Without a connection, only that closing happens.
  if (!database_.Connected()) {
    if (WaitingRows() > 0) AnnounceKept();
    return 0;
  }
  int written = 0;
  for (PendingCallRow& row : rows) {
    const bool ended = !row.open;
    try {
      WriteWaiting(row);
    } catch (const std::exception&) {
      break;  // the database went again (or refuses): the rest waits for the next time
    }
    // Only ended rows are counted. For example, two ended rows and one open row all written give
    // 2.
    if (ended) ++written;
  }
  // The total is summed over every flush since the kept notice, so the back notice reports all
  // rows written during the outage.
  written_since_kept_ += written;
  if (WaitingRows() == 0 && announced_) {
    announced_ = false;
    if (OnNotice) OnNotice(WrittenText(written_since_kept_));
  } else if (WaitingRows() > 0) {
    AnnounceKept();
  }
  return written;
}

int DbCallRows::WaitingRows() const {
  if (!journal_) return 0;
  int waiting = 0;
  for (const PendingCallRow& row : journal_->Rows())
    if (!row.open || !row.inserted) ++waiting;
  return waiting;
}

void DbCallRows::AnnounceKept() {
  // One notice per outage, and the count restarts for the matching written notice.
  if (announced_) return;
  announced_ = true;
  written_since_kept_ = 0;
  if (OnNotice) OnNotice(KeptText());
}
