#pragma once
// The sums behind the statistics window, made by the database: each is one GROUP BY statement over
// the calls the history's search condition selects (calllog/history_search.h), so only the groups
// leave the database, never the calls. A call counts where it started: its day, its hour, its whole
// length (a call from 23:50 to 00:10 is 20 minutes of the day it began), as the history lists it.
//
//   auto statements = BuildStatisticsStatements(filter, &error);   // nullopt: text not CP949
//   auto hours = ReadCallsPerDayAndHour(database, statements->per_day_hour);
//   std::vector<PeriodTotals> shown = FoldPeriods(PerDay(hours), from, to, GroupingFor(from, to));
//   WeekHourGrid grid = WeekHourGridOf(hours);

#include "calllog/history_search.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Database;
}

// How a call is stacked in the charts: by its direction, a missed call apart whatever it says.
enum class CallKind { Incoming = 0, Outgoing = 1, Missed = 2, Other = 3 };
inline constexpr int kCallKindCount = 4;
// "수신", "발신", "부재중", "기타".
QString CallKindTitle(CallKind kind);

// One statement with its parameters (values typed by the user only ever travel here).
struct StatisticsStatement {
  std::string sql;
  SqlParams params;
};

struct StatisticsStatements {
  // CALL_HOUR ("yyyy-mm-dd hh"), KIND, CALLS, TALK (seconds), TIMED (calls with a length): one
  // pass gives the days, the talk time and the weekday-by-hour grid.
  StatisticsStatement per_day_hour;
  StatisticsStatement top_callers;  // WHO, OFFICE, CALLS, TALK; the ten busiest, most calls first
  // Missed calls (db/missed_calls.h): MISSED, RETURNED (by a call or a user's mark), CALLED_BACK
  // (by a call, so with a time to the call back), MEDIAN_DELAY (seconds to the call back; NULL
  // without one). The server orders the delays; one row leaves it.
  StatisticsStatement missed;
};

// nullopt, with a Korean message in *error, when a filter text cannot be written in CP949.
std::optional<StatisticsStatements> BuildStatisticsStatements(const HistorySearchFilter& filter,
                                                              QString* error = nullptr);

// The SQL of a call's length in seconds: NULL without a proper end time (a take still running, an
// end before its start), so COUNT counts the calls with a length.
std::string CallSecondsSql();

struct DayHourCount {
  QDate day;
  int hour = 0;
  CallKind kind = CallKind::Other;
  std::int64_t calls = 0;
  std::int64_t talk_seconds = 0;
  std::int64_t timed_calls = 0;
};

struct DayKindCount {
  QDate day;
  CallKind kind = CallKind::Other;
  std::int64_t calls = 0;
  std::int64_t talk_seconds = 0;
  std::int64_t timed_calls = 0;  // calls with a length, for the average
};

struct MissedSummary {
  std::int64_t missed = 0;
  std::int64_t returned = 0;
  std::int64_t called_back = 0;
  std::optional<double> median_callback_seconds;  // none without a call back
};

// Calls by weekday (0 Monday .. 6 Sunday) and hour of day (0..23).
using WeekHourGrid = std::array<std::array<std::int64_t, 24>, 7>;

struct TopCaller {
  std::string who;     // the customer's name, or the number of a call without one (CP949)
  std::string office;  // CP949
  std::int64_t calls = 0;
  std::int64_t talk_seconds = 0;
};


// Each runs its statement on `database` in a read transaction of its own and raises db::DbError
// (also when cancelled: db::Database::CancelFromAnotherThread).
std::vector<DayHourCount> ReadCallsPerDayAndHour(db::Database& database, const StatisticsStatement& statement);
std::vector<TopCaller> ReadTopCallers(db::Database& database, const StatisticsStatement& statement);
MissedSummary ReadMissedSummary(db::Database& database, const StatisticsStatement& statement);

// The hours of each day added up.
std::vector<DayKindCount> PerDay(const std::vector<DayHourCount>& hours);
// The calls by the weekday of their day and their hour.
WeekHourGrid WeekHourGridOf(const std::vector<DayHourCount>& hours);

// How the calls of a period are put in bars: by day up to two months, by week (from Monday) up to
// a year, by month beyond.
enum class Grouping { Day, Week, Month };
Grouping GroupingFor(const QDate& from, const QDate& to);

struct PeriodTotals {
  QDate start;    // the period's first day (a Monday for weeks, the 1st for months)
  QString label;  // "2024-03-31", "2024-03-25 주", "2024-03"
  std::array<std::int64_t, kCallKindCount> calls{};
  std::int64_t talk_seconds = 0;
  std::int64_t timed_calls = 0;
  std::int64_t TotalCalls() const;
  // Average length of the calls that have one; 0 without any.
  double AverageSeconds() const;
};

// Every period from `from` to `to` in order, empty ones with zeros, with the days' counts added in.
std::vector<PeriodTotals> FoldPeriods(const std::vector<DayKindCount>& days, const QDate& from, const QDate& to,
                                      Grouping grouping);

// The periods the window offers; each but Chosen is worked out from the current time.
enum class StatisticsPeriod { Today, ThisWeek, ThisMonth, Chosen };
// From the first second of the period to its last (a week runs Monday to Sunday). Chosen keeps
// nothing: it gives `now`'s day.
HistorySearchFilter PeriodRange(StatisticsPeriod period, const QDateTime& now);

// "1:02:05" for hours, "2:05" below an hour.
QString FormatSeconds(double seconds);
