#include "db/missed_calls.h"

#include "config/call_states.h"
#include "config/cp949.h"
#include "db/db_error.h"
#include "db/member_find.h"
#include "db/query.h"
#include "db/shared_statements.h"
#include "db/telno_digits.h"

namespace {

// The program's own fixed texts as CP949 literals (no quotes in them: nothing to escape).
std::string Literal(const QString& text) { return "'" + cp949::FromQStringLossy(text) + "'"; }

std::string Missed() { return Literal(kMissedCallState); }

std::string Column(std::string_view alias, const char* column) { return std::string(alias) + "." + column; }

// Condition: the call `r` is one that returns an earlier missed call of its number: made, or
// answered.
std::string ReturningKindSql(std::string_view r) {
  return "(" + Column(r, "INOUT") + " = " + Literal(QStringLiteral("발신")) + " OR (" + Column(r, "INOUT") + " = " +
         Literal(QStringLiteral("수신")) + " AND (" + Column(r, "STATE") + " IS NULL OR " + Column(r, "STATE") +
         " <> " + Missed() + ")))";
}

// The calls `r` that return the missed call `m`.
std::string ReturningCallSql(std::string_view r, std::string_view m) {
  // The number's few calls are found by its digits; compared by time only then ("|| ''" keeps the
  // engine from also reading the time index's whole range since the missed call).
  return TelnoDigitsSql(m) + " <> '' AND " + TelnoDigitsSql(r) + " = " + TelnoDigitsSql(m) + " AND " + Column(r, "STIME") + " || '' > " + Column(m, "STIME") +
         " AND " + ReturningKindSql(r);
}

// An alias for the inner rows that cannot be the outer one's.
std::string InnerAlias(std::string_view outer, const char* base) {
  std::string inner = base;
  while (inner == outer) inner += "_";
  return inner;
}

}  // namespace

std::string MissedCallSql(std::string_view alias) { return Column(alias, "STATE") + " = " + Missed(); }

std::string MissedCallCalledBackSql(std::string_view alias) {
  const std::string r = InnerAlias(alias, "mcr");
  return "EXISTS (SELECT 1 FROM VESPERMALLOW " + r + " WHERE " + ReturningCallSql(r, alias) + ")";
}

std::string MissedCallMarkedSql(std::string_view alias) {
  const std::string k = InnerAlias(alias, "mck");
  return "EXISTS (SELECT 1 FROM MISSED_CALL_MARK " + k + " WHERE " + k + ".CALL_OID = " + Column(alias, "OID") + ")";
}

std::string UnreturnedMissedCallSql(std::string_view alias) {
  return MissedCallSql(alias) + " AND " + TelnoDigitsSql(alias) + " <> '' AND NOT " + MissedCallCalledBackSql(alias) +
         " AND NOT " + MissedCallMarkedSql(alias);
}

std::string MissedCallsSelectSql(std::string_view where, std::string_view alias) {
  // One sort instead of a look-up per missed call: the missed calls and the calls of their numbers
  // since each number's first of them, each number's sorted from the newest, where a running MIN
  // gives each missed call the first returning call after it. That MIN takes in the rows of equal
  // sort keys too, so at an equal time the missed calls sort first (RETURNING 0): a returning call
  // of the very same second is not after them. A missed call without STIME sorts before every call
  // of its number and gets none, as it would by comparison.
  std::string missed_rows = " FROM VESPERMALLOW";
  if (alias != "VESPERMALLOW") missed_rows += " " + std::string(alias);
  missed_rows += " WHERE " + MissedCallSql(alias);
  if (!where.empty()) missed_rows += " AND (" + std::string(where) + ")";
  // "|| ''": the numbers are sorted, not found by walking the whole index of the digits in order.
  // A call without a number (withheld, or not read) is returned by nothing.
  const std::string numbers = "SELECT " + TelnoDigitsSql(alias) + " || '' AS DIGITS, MIN(" + Column(alias, "STIME") +
                              ") AS SINCE" + missed_rows + " GROUP BY " + TelnoDigitsSql(alias) + " || '' HAVING " +
                              TelnoDigitsSql(alias) + " || '' <> ''";
  // The row keys' branch comes first: after a NULL cast to their type the engine fails on them
  // ("Malformed string"). Each number's calls are found by its digits, then compared by time.
  const std::string rows =
      "SELECT " + std::string(alias) + ".RDB$DB_KEY AS ROW_KEY, " + TelnoDigitsSql(alias) + " AS DIGITS, " +
      Column(alias, "STIME") + " AS STIME, 0 AS RETURNING" + missed_rows + " UNION ALL SELECT NULL, n.DIGITS, mcr.STIME, 1 FROM (" +
      numbers + ") AS n JOIN VESPERMALLOW mcr ON " + TelnoDigitsSql("mcr") + " = n.DIGITS WHERE mcr.STIME || '' > n.SINCE AND " +
      ReturningKindSql("mcr");
  const std::string first_returning =
      "SELECT ROW_KEY, MIN(CASE WHEN RETURNING = 1 THEN STIME END) OVER (PARTITION BY DIGITS "
      "ORDER BY STIME DESC NULLS FIRST, RETURNING) AS CALLED_BACK_AT FROM (" + rows + ") AS C";
  // Only the missed calls carry a row key.
  return "SELECT m.OID, m.TELNO, " + TelnoDigitsSql("m") +
         " AS TELNO_DIGITS, m.STIME, m.NAME, m.OFFICE, m.GROUP1, f.CALLED_BACK_AT, "
         "(SELECT MIN(mck.MARKED_AT) FROM MISSED_CALL_MARK mck WHERE mck.CALL_OID = m.OID) AS MARKED_AT "
         "FROM (" + first_returning + ") AS f JOIN VESPERMALLOW m ON m.RDB$DB_KEY = f.ROW_KEY";
}

std::vector<MissedCaller> UnreturnedMissedCallers(db::Database& database) {
  std::vector<MissedCaller> callers;
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  {
    db::Query groups(database, transaction);
    // Every missed call with how it was returned in one sort, rather than a look-up for each.
    groups.SetSQL("SELECT w.TELNO_DIGITS, COUNT(*), MIN(w.STIME), MAX(w.STIME) FROM (" + MissedCallsSelectSql() +
                  ") AS w WHERE w.TELNO_DIGITS <> '' AND w.CALLED_BACK_AT IS NULL AND NOT " + MissedCallMarkedSql("w") +
                  " GROUP BY w.TELNO_DIGITS ORDER BY 4 DESC");
    groups.Exec();
    for (; !groups.Eof(); groups.Next()) {
      MissedCaller caller;
      caller.digits = groups.FieldAt(0).AsString();
      caller.times = static_cast<int>(groups.FieldAt(1).AsInteger());
      caller.first_time = groups.FieldAt(2).AsString();
      caller.last_time = groups.FieldAt(3).AsString();
      callers.push_back(std::move(caller));
    }
    groups.Close();
  }
  db::Query newest(database, transaction);
  newest.SetSQL("SELECT FIRST 1 m.TELNO, m.NAME, m.OFFICE FROM VESPERMALLOW m WHERE " + MissedCallSql("m") + " AND " +
                TelnoDigitsSql("m") + " = :D ORDER BY m.STIME DESC");
  for (MissedCaller& caller : callers) {
    newest.SetParam("D", db::Value(caller.digits));
    newest.Exec();
    if (!newest.Eof()) {
      caller.telno = newest.FieldAt(0).AsString();
      caller.name = newest.FieldAt(1).AsString();
      caller.office = newest.FieldAt(2).AsString();
    }
    newest.Close();
    // A customer entered after the call (or changed since) is who the user calls back.
    if (const auto customer = FindMemberIn(database, caller.digits, {})) {
      caller.name = customer->NAME.str();
      caller.office = customer->OFFICE.str();
    }
  }
  return callers;
}

std::int64_t MissedCallMarkCount(db::Database& database) {
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  db::Query count(database, transaction);
  count.SetSQL("SELECT COUNT(*) FROM MISSED_CALL_MARK");
  count.Exec();
  const std::int64_t n = count.FieldAt(0).AsInteger();
  count.Close();
  return n;
}

int UnreturnedMissedCallCount(db::Database& database, std::string_view phone) {
  std::string sql = "SELECT COUNT(*) FROM VESPERMALLOW m WHERE " + UnreturnedMissedCallSql("m");
  std::string digits;
  if (!phone.empty()) {
    digits = DigitsOnly(phone);
    if (digits.empty()) return 0;
    sql += " AND " + TelnoDigitsSql("m") + " = :D";
  }
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  db::Query count(database, transaction);
  count.SetSQL(sql);
  if (!digits.empty()) count.SetParam("D", db::Value(digits));
  count.Exec();
  const int n = static_cast<int>(count.FieldAt(0).AsInteger());
  count.Close();
  return n;
}

int MarkMissedCallsReturned(db::Database& database, std::string_view digits, std::string_view up_to,
                            const QDateTime& now) {
  if (digits.empty()) return 0;
  const std::string marked_at = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  // Rows of older versions may share an OID: one mark serves them all.
  const std::string sql = "INSERT INTO MISSED_CALL_MARK (CALL_OID, MARKED_AT) SELECT DISTINCT m.OID, CAST(:AT AS "
                          "VARCHAR(20)) FROM VESPERMALLOW m WHERE " +
                          UnreturnedMissedCallSql("m") + " AND " + TelnoDigitsSql("m") +
                          " = :D AND m.STIME || '' <= :UPTO AND m.OID IS NOT NULL";
  for (int attempt = 0;; ++attempt) {
    db::Query mark(database);
    mark.SetSQL(sql);
    mark.SetParam("AT", db::Value(marked_at));
    mark.SetParam("D", db::Value(digits));
    mark.SetParam("UPTO", db::Value(up_to));
    try {
      mark.Exec();
      return mark.RowsAffected();
    } catch (const db::DbError&) {
      // Another desk marking the same calls at this moment wins the key; the second pass finds
      // its marks and adds only what is left.
      if (attempt > 0) throw;
    }
  }
}
