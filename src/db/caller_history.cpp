/*
 * Builds the caller's card for a ringing number. The number is cut down to its digits, and without
 * any digits nothing is read. Otherwise the customer is looked up, and the customer's memo is read
 * when one is found. The number's earlier calls are then counted and the newest of them listed.
 * Last comes the count of its unreturned missed calls. The memo, the count and the list are all
 * read in one read transaction.
 */
#include "db/caller_history.h"

#include "db/member_find.h"
#include "db/missed_calls.h"
#include "db/query.h"
#include "db/shared_statements.h"
#include "db/telno_digits.h"

CallerHistory ReadCallerHistory(db::Database& database, std::string_view number, std::string_view before,
                                std::string_view except_oid) {
  CallerHistory history;
  history.digits = DigitsOnly(number);
  // With no digits, the history comes back with every field at its default and no query is run.
  if (history.digits.empty()) return history;

  if (const auto customer = FindMemberIn(database, history.digits, {})) {
    history.known = true;
    history.member_oid = customer->OID.str();
    history.name = customer->NAME.str();
    history.office = customer->OFFICE.str();
    history.group = customer->GROUP1.str();
  }

  // The memo is read only for a known customer, by its OID. With no MEMBER row the memo stays
  // empty.
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  if (history.known) {
    db::Query memo(database, transaction);
    memo.SetSQL("SELECT FIRST 1 MEMO1 FROM MEMBER WHERE OID = :OID");
    memo.SetParam("OID", db::Value(history.member_oid));
    memo.Exec();
    if (!memo.Eof()) history.memo = memo.FieldAt(0).AsString();
    memo.Close();
  }

  // The number's calls are found by its digits alone and sorted afterwards: a walk of the time
  // index (which "|| ''" keeps the engine from) would pass every call since the number's last ones.
  const std::string earlier = " FROM VESPERMALLOW c WHERE " + TelnoDigitsSql("c") +
                              " = :D AND c.STIME || '' < :BEFORE AND (c.OID IS NULL OR c.OID <> :SELF)";
  // The count and the list share the same WHERE text, so both bind the same three parameters.
  auto bind = [&](db::Query& q) {
    q.SetParam("D", db::Value(history.digits));
    q.SetParam("BEFORE", db::Value(before));
    q.SetParam("SELF", db::Value(except_oid));
  };
  db::Query count(database, transaction);
  count.SetSQL("SELECT COUNT(*)" + earlier);
  bind(count);
  count.Exec();
  history.earlier_calls = static_cast<int>(count.FieldAt(0).AsInteger());
  count.Close();

  db::Query last(database, transaction);
  // The list uses the same unindexed expression to sort, newest first. For example, 12 earlier
  // calls give earlier_calls 12 and 5 entries in last_calls.
  last.SetSQL("SELECT FIRST " + std::to_string(kLastCalls) + " c.STIME, c.ETIME, c.INOUT, c.STATE" + earlier +
              " ORDER BY c.STIME || '' DESC");
  bind(last);
  last.Exec();
  for (; !last.Eof(); last.Next())
    history.last_calls.push_back(
        {last.FieldAt(0).AsString(), last.FieldAt(1).AsString(), last.FieldAt(2).AsString(), last.FieldAt(3).AsString()});
  last.Close();

  history.missed_waiting = UnreturnedMissedCallCount(database, history.digits);
  return history;
}
