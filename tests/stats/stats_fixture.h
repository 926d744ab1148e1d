#pragma once
// A week of calls around a month end, made the way the call log holds them, for the statistics:
// a call across midnight (and the month end), days without calls, missed calls returned by a call
// out, by a call answered later, by a user's mark, and one never returned.

#include "calllog/call_fixture.h"
#include "db/missed_calls.h"

class StatsFixture : public CallLogFixture {
 protected:
  // The week shown: Sunday 2024-03-31 to Saturday 2024-04-06.
  static HistorySearchFilter Week() {
    HistorySearchFilter f;
    f.from = QDateTime(QDate(2024, 3, 31), QTime(0, 0, 0));
    f.to = QDateTime(QDate(2024, 4, 6), QTime(23, 59, 59));
    return f;
  }

  CallRow Call(const char* start, const char* end, const char* inout, const char* state, const char* telno,
               const char* name = "") {
    CallRow row;
    row.stime = start;
    row.etime = end;
    row.inout = inout;
    row.state = state;
    row.telno = std::string(telno);
    row.name = name;
    return row;
  }

  void AddWeek() {
    // Before the range by a second: never counted.
    AddCall(Call("2024-03-30 23:59:59", "2024-03-31 00:05:00", "수신", "", "010)9999-0000", "홍길동"));
    // Sunday: across midnight and the month end (1205 s, all of it Sunday's), and one call out (120 s).
    AddCall(Call("2024-03-31 23:50:00", "2024-04-01 00:10:05", "수신", "", "010)1234-5678", "홍길동"));
    AddCall(Call("2024-03-31 10:00:00", "2024-03-31 10:02:00", "발신", "", "010)1234-5678", "홍길동"));
    // Monday: a missed call (60 s) returned by a call out to the number written otherwise, 30 min later.
    AddCall(Call("2024-04-01 09:00:00", "2024-04-01 09:01:00", "수신", "부재중", "010)1111-2222"));
    AddCall(Call("2024-04-01 09:30:00", "2024-04-01 09:31:00", "발신", "", "010-1111-2222"));
    // Tuesday: two missed calls (30 s each), one never returned, one answered the next day.
    AddCall(Call("2024-04-02 11:00:00", "2024-04-02 11:00:30", "수신", "부재중", "02)333-4444"));
    AddCall(Call("2024-04-02 12:00:00", "2024-04-02 12:00:30", "수신", "부재중", "02)555-6666"));
    // Wednesday: the call that answers it (300 s).
    AddCall(Call("2024-04-03 12:00:00", "2024-04-03 12:05:00", "수신", "", "025556666"));
    // Thursday: a missed call without an end time, marked as returned by a user.
    AddCall(Call("2024-04-04 15:00:00", "", "수신", "부재중", "031)777-8888"));
    MarkMissedCallsReturned(dm_.fdbTel, "0317778888", "2024-04-04 15:00:00");
    // Friday and Saturday: no calls.
  }
};
