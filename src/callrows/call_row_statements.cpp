/*
 * Binds call-row values as parameters to fixed INSERT and UPDATE statements on VESPERMALLOW, each
 * addressing its row by OID. Customer columns come from a member lookup by the telephone number.
 * NULL parameters stand for values the row does not fill or, in SetCaller, for values to keep.
 * InsertOnce wraps a count and the shared insert in one transaction.
 */
#include "callrows/call_row_statements.h"

#include "db/database.h"
#include "db/member_find.h"
#include "db/query.h"

#include <QString>

#include <cstdint>

namespace {

// The customer found by the number as the call editor's lookup finds one; NULL values when none.
struct Customer {
  db::Value name, office, group;
};

Customer CustomerOf(db::Database& database, const std::string& telno) {
  const QString prefix = QString::fromLatin1(telno).trimmed();
  // A number that is blank after trimming skips the lookup and gives NULL for all three.
  if (prefix.isEmpty()) return {};
  const auto pick = FindMemberIn(database, prefix.toStdString(), {});
  if (!pick) return {};
  return {pick->NAME.str(), pick->OFFICE.str(), pick->GROUP1.str()};
}

// An empty string becomes NULL, so an empty state leaves STATE as stored under SetCaller's
// COALESCE.
db::Value TextOrNull(const std::string& text) { return text.empty() ? db::Value() : db::Value(text); }

}  // namespace

void CallRowStatements::Insert(db::Query& insert, const PendingCallRow& row) {
  // The lookup runs only for a pending caller; otherwise NAME, OFFICE and GROUP1 are NULL.
  const Customer customer = row.caller_pending ? CustomerOf(database_, row.telno) : Customer{};
  // A column the row does not fill is NULL, as when the statement leaves it out.
  insert.SetSQL(
      "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, RECFILE, RECFILESIZE, NAME, OFFICE, GROUP1) "
      "VALUES (:OID, :INOUT, :STATE, :TELNO, :STIME, :ETIME, :RECFILE, :RECFILESIZE, :NAME, :OFFICE, :GROUP1)");
  insert.SetParam("OID", row.record_id);
  insert.SetParam("INOUT", row.inout);
  // Without a pending caller STATE and TELNO are NULL; with one, an empty state is NULL too.
  insert.SetParam("STATE", row.caller_pending ? TextOrNull(row.state) : db::Value());
  insert.SetParam("TELNO", row.caller_pending ? db::Value(row.telno) : db::Value());
  insert.SetParam("STIME", row.stime);
  insert.SetParam("ETIME", row.etime);
  insert.SetParam("RECFILE", row.recfile);
  insert.SetParam("RECFILESIZE", static_cast<std::int64_t>(row.size));
  insert.SetParam("NAME", customer.name);
  insert.SetParam("OFFICE", customer.office);
  insert.SetParam("GROUP1", customer.group);
  insert.Exec();
}

void CallRowStatements::Insert(const PendingCallRow& row) {
  db::Query insert(database_);
  Insert(insert, row);
}

void CallRowStatements::InsertOnce(const PendingCallRow& row) {
  // The count and the insert share one transaction with autocommit off, so both take effect only
  // at Commit.
  db::Transaction transaction(database_, db::Transaction::Kind::Update);
  db::Query check(database_, transaction);
  check.SetAutoCommit(false);
  check.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW WHERE OID = :OID");
  check.SetParam("OID", row.record_id);
  check.Exec();
  const bool there = check.FieldAt(0).AsInteger() > 0;
  // The count's cursor is closed before the insert runs in the same transaction.
  check.Close();
  if (!there) {
    db::Query insert(database_, transaction);
    insert.SetAutoCommit(false);
    Insert(insert, row);
  }
  transaction.Commit();
}

void CallRowStatements::Complete(const std::string& record_id, const std::string& etime, long long size) {
  db::Query update(database_);
  // A record id that matches no row updates nothing.
  update.SetSQL("UPDATE VESPERMALLOW SET ETIME = :ETIME, RECFILESIZE = :RECFILESIZE WHERE OID = :OID");
  update.SetParam("ETIME", etime);
  update.SetParam("RECFILESIZE", static_cast<std::int64_t>(size));
  update.SetParam("OID", record_id);
  update.Exec();
}

void CallRowStatements::SetCaller(const std::string& record_id, const PendingCallRow& row) {
  // This lookup ignores caller_pending, and INOUT and TELNO are always overwritten.
  const Customer customer = CustomerOf(database_, row.telno);
  // A NULL value keeps what the row holds: a state set in the editor, a customer typed there.
  db::Query update(database_);
  update.SetSQL(
      "UPDATE VESPERMALLOW SET INOUT = :INOUT, TELNO = :TELNO, STATE = COALESCE(:STATE, STATE), "
      "NAME = COALESCE(:NAME, NAME), OFFICE = COALESCE(:OFFICE, OFFICE), GROUP1 = COALESCE(:GROUP1, GROUP1) "
      "WHERE OID = :OID");
  update.SetParam("INOUT", row.inout);
  update.SetParam("TELNO", row.telno);
  update.SetParam("STATE", TextOrNull(row.state));
  update.SetParam("NAME", customer.name);
  update.SetParam("OFFICE", customer.office);
  update.SetParam("GROUP1", customer.group);
  update.SetParam("OID", record_id);
  update.Exec();
}
