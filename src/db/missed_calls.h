#pragma once
// Missed calls until they are returned. A missed call is a call row with the state "부재중"
// (kMissedCallState). It counts as returned once a later call with the same number (compared by
// digits, TelnoDigitsSql) is logged going out ("발신") or coming in answered ("수신" in any other
// state), or once a user marked it (table MISSED_CALL_MARK). Everything is read from the shared
// database, so every desk on it sees the same list.
//
// The SQL pieces name a VESPERMALLOW row by the alias given, for statements of their own (the
// statistics among them):
//
//   "SELECT COUNT(*) FROM VESPERMALLOW m WHERE " + UnreturnedMissedCallSql("m")

#include <QDateTime>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

// Condition: the row `alias` is a missed call (with or without a number).
std::string MissedCallSql(std::string_view alias);
// Condition: a later call returned the missed call `alias` (called back, or answered from it).
std::string MissedCallCalledBackSql(std::string_view alias);
// Condition: a user marked the missed call `alias` as returned.
std::string MissedCallMarkedSql(std::string_view alias);
// Condition: `alias` is a missed call with a number that is neither called back nor marked.
// A call without a number (withheld) cannot be called back and is not listed.
std::string UnreturnedMissedCallSql(std::string_view alias);

// Every missed call with how it was returned: OID, TELNO, TELNO_DIGITS, STIME, NAME, OFFICE,
// GROUP1, CALLED_BACK_AT (STIME of the first returning call, or NULL), MARKED_AT (when it was
// marked, or NULL). `where` (optional) is added with AND, e.g. "m.STIME >= :FROM"; it names the
// row `alias`. Its cost follows the calls of the missed calls' numbers since their first missed
// call: they are sorted together once rather than looked up for each missed call.
std::string MissedCallsSelectSql(std::string_view where = {}, std::string_view alias = "m");

// How many marks users have made (they are only ever added): a cheap sign that another desk marked.
std::int64_t MissedCallMarkCount(db::Database& database);

// One number's unreturned missed calls.
struct MissedCaller {
  std::string telno;   // as stored on the newest of them (CP949 bytes)
  std::string digits;  // the number's key (TelnoDigitsSql); what MarkMissedCallsReturned takes
  std::string name;    // the customer with this number, or else the name on the newest call
  std::string office;
  std::string first_time;  // "yyyy-mm-dd hh:nn:ss"
  std::string last_time;
  int times = 0;  // how many times the number called without an answer
};

// The numbers with unreturned missed calls, the most recently missed first.
// Raises db::DbError when the database cannot be read.
std::vector<MissedCaller> UnreturnedMissedCallers(db::Database& database);

// How many missed calls (rows) are waiting for a call back; with `phone` (any form), only those
// from that number. Raises db::DbError.
int UnreturnedMissedCallCount(db::Database& database, std::string_view phone = {});

// Marks as returned the unreturned missed calls of `digits` (MissedCaller::digits) up to and
// including `up_to` (a "yyyy-mm-dd hh:nn:ss" time; a call missed after what the user saw stays
// listed). Returns how many calls it marked. Raises db::DbError.
int MarkMissedCallsReturned(db::Database& database, std::string_view digits, std::string_view up_to,
                            const QDateTime& now = QDateTime::currentDateTime());
