#pragma once
// The statements that change call rows in the table VESPERMALLOW, one for each change: a row
// written at once and a row written later from the journal go through the same statement. A row
// is named by its record id, never by its file name (other desks make the same names). Values
// travel as parameters. Every call throws db::DbError when the database refuses or is away.

#include "callrows/call_row_journal.h"

#include <string>

namespace db {
class Database;
class Query;
}  // namespace db

class CallRowStatements {
 public:
  explicit CallRowStatements(db::Database& database) : database_(database) {}

  // Adds `row` under row.record_id: direction, start and end time, file name and size; with
  // row.caller_pending also the number, the missed state and the customer found by the number.
  // Takes and missed calls alike.
  void Insert(const PendingCallRow& row);
  // The same, unless a row already has its id (a write whose journal entry outlived it); the check
  // and the insert in one transaction.
  void InsertOnce(const PendingCallRow& row);
  // Completes a take's row with its end time and the size of its audio.
  void Complete(const std::string& record_id, const std::string& etime, long long size);
  // Fills the row with what the line told (row.inout, row.telno, row.state): the direction and the
  // number; the missed state, and the customer found by the number, only when there is one (the
  // row keeps what it holds otherwise).
  void SetCaller(const std::string& record_id, const PendingCallRow& row);

 private:
  void Insert(db::Query& insert, const PendingCallRow& row);

  db::Database& database_;
};
