#pragma once
// What the office knows of a number that is calling: its customer, its earlier calls and whether
// a missed call from it still waits for a call back. Read for the caller's card while the phone
// rings; numbers are compared by their digits (TelnoDigitsSql), the customer found as the call
// rows find theirs (FindMemberIn).

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

struct CallSummary {
  std::string stime;  // "yyyy-mm-dd hh:nn:ss"
  std::string etime;
  std::string inout;  // CP949 bytes, as stored
  std::string state;
};

struct CallerHistory {
  std::string digits;  // of the number asked about; empty: no number, nothing was read
  bool known = false;  // a customer has this number
  std::string member_oid, name, office, group, memo;  // CP949 bytes
  int earlier_calls = 0;
  std::vector<CallSummary> last_calls;  // newest first, at most kLastCalls
  int missed_waiting = 0;                // unreturned missed calls from the number
};

inline constexpr int kLastCalls = 5;

// `number` in any form. Calls that start at `before` ("yyyy-mm-dd hh:nn:ss") or later, and the row
// `except_oid` (the ringing call's own, when it has one already), are not earlier calls.
// Raises db::DbError when the database cannot be read.
CallerHistory ReadCallerHistory(db::Database& database, std::string_view number, std::string_view before,
                                std::string_view except_oid = {});
