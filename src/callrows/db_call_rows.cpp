#include "callrows/db_call_rows.h"

#include "config/cp949.h"
#include "config/date_time.h"
#include "db/database.h"
#include "db/record_id.h"
#include "recorder/wave_file.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

QDateTime ParseRowTime(const std::string& text) {
  const QDateTime t = QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return t.isValid() ? t : QDateTime::currentDateTime();
}

void SetCaller(PendingCallRow& row, const LineCaller& caller) {
  row.caller_pending = true;
  row.inout = cp949::FromQStringLossy(caller.outgoing ? QStringLiteral("발신") : QStringLiteral("수신"));
  row.telno = caller.telno;
  row.state = caller.missed ? cp949::FromQStringLossy(kMissedCallState) : std::string();
}

PendingCallRow NewRow(const QDateTime& when, const QString& take_path) {
  PendingCallRow row;
  row.inout = cp949::FromQStringLossy(QStringLiteral("수신"));
  row.stime = FormatDateTime(when).toStdString();
  row.etime = row.stime;
  if (!take_path.isEmpty()) row.recfile = QFileInfo(take_path).fileName().toStdString();
  row.path = take_path;
  return row;
}

}  // namespace

DbCallRows::DbCallRows(db::Database& database) : database_(database), statements_(database) {}

DbCallRows::~DbCallRows() = default;

bool DbCallRows::UseJournal(const QString& folder) {
  journal_ = std::make_unique<CallRowJournal>(folder);
  if (journal_->Usable()) return true;
  journal_.reset();
  return false;
}

bool DbCallRows::IsOpen() const { return journal_ || database_.Connected(); }

QString DbCallRows::KeptText() {
  return QStringLiteral("데이터베이스에 연결할 수 없습니다. 통화 기록은 보관해 두었다가 다시 연결되면 기록합니다.");
}

QString DbCallRows::WrittenText(int rows) {
  if (rows == 0) return QStringLiteral("데이터베이스에 다시 연결되었습니다.");
  return QStringLiteral("데이터베이스에 다시 연결되어 보관해 둔 통화 기록 %1건을 기록했습니다.").arg(rows);
}

bool DbCallRows::EnsureConnected() { return database_.Connected() || (Reconnect && Reconnect()); }

QString DbCallRows::InsertOrKeep(PendingCallRow& row, const QDateTime& when) {
  if (EnsureConnected()) {
    try {
      row.record_id = NextRecordId(database_, when);
      statements_.Insert(row);
      if (AfterInsert) AfterInsert();
      if (row.open && journal_) {
        // Noted as open until it is completed: should this program die during the take, the next
        // one completes the row from the file.
        row.inserted = true;
        if (journal_->Put(row)) open_key_ = row.key;
      }
      return QString::fromStdString(row.record_id);
    } catch (const std::exception&) {
      // Kept below; an id already drawn stays with the row (the insert may have reached the table).
    }
  }
  if (!journal_ || !journal_->Put(row)) return {};
  if (row.open) open_key_ = row.key;  // a flush must not complete it as the take of an ended program
  // A server restarted while we were idle is usually back already.
  if (Reconnect && Reconnect()) FlushJournal();
  const PendingCallRow* kept = journal_->Find(row.key);
  if (!kept) return {};  // written: an ended row leaves the journal then
  if (row.open && kept->inserted) {
    // Written after all: from here on the take is completed by its id like any other (its entry
    // stays as the note that it is open).
    return QString::fromStdString(kept->record_id);
  }
  AnnounceKept();
  return {};
}

QString DbCallRows::InsertTakeRow(const QDateTime& when, const QString& take_path) {
  open_key_.clear();
  PendingCallRow row = NewRow(when, take_path);
  open_path_ = take_path;
  open_stime_ = row.stime;
  open_id_ = InsertOrKeep(row, when);
  return open_id_;
}

QString DbCallRows::InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) {
  PendingCallRow row = NewRow(when, QString());
  row.open = false;
  SetCaller(row, caller);
  return InsertOrKeep(row, when);
}

const PendingCallRow* DbCallRows::OpenEntry() const {
  return journal_ && !open_key_.isEmpty() ? journal_->Find(open_key_) : nullptr;
}

const PendingCallRow* DbCallRows::KeptOpenRow() const {
  const PendingCallRow* entry = OpenEntry();
  return entry && (!entry->inserted || entry->caller_pending) ? entry : nullptr;
}

bool DbCallRows::SetLineCaller(const QString& record_id, const LineCaller& caller) {
  const PendingCallRow* kept = KeptOpenRow();
  if (!kept && !record_id.isEmpty() && EnsureConnected()) {
    PendingCallRow change;
    SetCaller(change, caller);
    try {
      statements_.SetCaller(record_id.toStdString(), change);
      return true;
    } catch (const std::exception&) {
      // Kept below.
    }
  }
  if (!journal_) return false;
  PendingCallRow row;
  if (kept) {
    row = *kept;
  } else if (!record_id.isEmpty() && record_id == open_id_) {
    // The open take's written row: the change waits with what completes it later.
    if (const PendingCallRow* entry = OpenEntry()) {
      row = *entry;
    } else {
      row = NewRow(ParseRowTime(open_stime_), open_path_);
      row.record_id = record_id.toStdString();
      row.inserted = true;
      row.open = true;
    }
  } else if (!record_id.isEmpty()) {
    // A row of an ended take: only the change waits (an empty end time completes nothing).
    row.record_id = record_id.toStdString();
    row.inserted = true;
    row.open = false;
  } else {
    return false;
  }
  SetCaller(row, caller);
  if (!journal_->Put(row)) return false;
  if (row.open) open_key_ = row.key;
  if (EnsureConnected()) FlushJournal();
  const PendingCallRow* left = journal_->Find(row.key);
  if (left && left->caller_pending) {
    AnnounceKept();
    return false;
  }
  return true;
}

bool DbCallRows::CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) {
  const std::string etime = FormatDateTime(end).toStdString();
  PendingCallRow row;
  const PendingCallRow* kept = KeptOpenRow();
  const PendingCallRow* entry = OpenEntry();
  const bool noted_open = entry && entry->record_id == record_id.toStdString();
  open_id_.clear();
  if (kept) {
    // The row, or a change to it, waits: the end goes with it so they are written in order.
    row = *kept;
  } else if (!record_id.isEmpty()) {
    if (EnsureConnected()) {
      try {
        statements_.Complete(record_id.toStdString(), etime, size);
        if (noted_open) journal_->Remove(open_key_);
        open_key_.clear();
        return true;
      } catch (const std::exception&) {
        // Kept below.
      }
    }
    if (!journal_) return false;
    if (noted_open) row = *entry;
    row.record_id = record_id.toStdString();
    row.inserted = true;  // the id came from a written row
  } else {
    // No id and nothing kept: the take got no row.
    open_key_.clear();
    return false;
  }
  open_key_.clear();
  row.open = false;
  row.etime = etime;
  row.size = size;
  if (!journal_->Put(row)) return false;
  if (EnsureConnected()) FlushJournal();
  if (journal_->Find(row.key)) {
    AnnounceKept();
    return false;
  }
  return true;
}

void DbCallRows::CompleteFromFile(PendingCallRow& row) {
  // The take ended with its program: its file tells how long it ran and how much it holds. Its
  // header is brought up to date first (the program may have died between writing sound and it).
  row.open = false;
  if (row.path.isEmpty() || !QFileInfo::exists(row.path)) return;
  const RepairedWave wave = RepairWaveHeader(row.path);
  row.size = std::max(0LL, wave.data_bytes);
  row.etime = FormatDateTime(ParseRowTime(row.stime).addMSecs(wave.length_ms)).toStdString();
}

void DbCallRows::WriteWaiting(PendingCallRow& row) {
  if (row.record_id.empty()) {
    row.record_id = NextRecordId(database_, ParseRowTime(row.stime));
    // The id is on disk before the row is written: a retry finds the row by it.
    if (!journal_->Put(row)) throw db::DbError("the journal cannot be written");
  }
  if (!row.inserted) {
    statements_.InsertOnce(row);
    row.inserted = true;
    row.caller_pending = false;  // the insert held it
    if (row.open) {
      journal_->Put(row);
      return;
    }
  }
  if (row.caller_pending) {
    // An update by the id: written twice it is the same row still.
    statements_.SetCaller(row.record_id, row);
    row.caller_pending = false;
    if (row.open) {
      journal_->Put(row);
      return;
    }
  }
  if (row.open) return;
  if (row.etime.empty()) {  // a change to a row whose take had ended
    journal_->Remove(row.key);
    return;
  }
  statements_.Complete(row.record_id, row.etime, row.size);
  journal_->Remove(row.key);
}

int DbCallRows::FlushJournal() {
  if (!journal_) return 0;
  journal_->Adopt();
  std::vector<PendingCallRow> rows = journal_->Rows();
  for (PendingCallRow& row : rows)
    if (row.open && row.key != open_key_) {
      CompleteFromFile(row);
      journal_->Put(row);
    }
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
    if (ended) ++written;
  }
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
    if (!row.open || !row.inserted || row.caller_pending) ++waiting;
  return waiting;
}

void DbCallRows::AnnounceKept() {
  if (announced_) return;
  announced_ = true;
  written_since_kept_ = 0;
  if (OnNotice) OnNotice(KeptText());
}
