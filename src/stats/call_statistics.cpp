/*
 * Turns a history search into three read-only SQL statements, runs them, and reshapes the rows
 * into the sums the statistics charts draw. BuildStatisticsStatements comes first; each Read
 * function then runs one of its statements through ForEachRow in a transaction of its own. The
 * per-day-and-hour rows feed everything by date: PerDay merges their hours, FoldPeriods lays the
 * days over every day, week or month of the range, and WeekHourGridOf spreads the same rows over
 * weekdays and hours. PeriodRange and GroupingFor derive the range and the bar size.
 */
#include "stats/call_statistics.h"

#include "config/call_states.h"
#include "config/cp949.h"
#include "db/missed_calls.h"
#include "db/query.h"
#include "db/telno_digits.h"

#include <map>

namespace {

// Calls whose start time is not a whole "yyyy-mm-dd hh:nn:ss" cannot be put on a day or an hour
// (and would stop the server's date conversions): they are left out of every sum.
constexpr const char* kWellFormedStart = " AND CHAR_LENGTH(STIME) = 19";

// Gives each row its CallKind number in SQL, so the server groups by kind; a missed state wins
// over the direction. The compared texts are parameters, so a statement using this needs the
// KMISSED, KIN and KOUT values.
std::string KindSql() {
  return "CASE WHEN STATE = :KMISSED THEN " + std::to_string(static_cast<int>(CallKind::Missed)) +
         " WHEN INOUT = :KIN THEN " + std::to_string(static_cast<int>(CallKind::Incoming)) +
         " WHEN INOUT = :KOUT THEN " + std::to_string(static_cast<int>(CallKind::Outgoing)) + " ELSE " +
         std::to_string(static_cast<int>(CallKind::Other)) + " END";
}

StatisticsStatement Statement(std::string sql, const SqlParams& params) {
  StatisticsStatement s;
  s.sql = std::move(sql);
  s.params = params;
  return s;
}

// Runs `statement` and hands each row to `row`.
template <typename RowFn>
void ForEachRow(db::Database& database, const StatisticsStatement& statement, RowFn row) {
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  db::Query query(database, transaction);
  query.SetSQL(statement.sql);
  for (const auto& [name, value] : statement.params) query.SetParam(name, value);
  query.Exec();
  // Each row goes to the callback while the query is open, so it must read its fields before Next
  // moves on.
  for (; !query.Eof(); query.Next()) row(query);
  query.Close();
}

QDate PeriodStart(const QDate& day, Grouping grouping) {
  switch (grouping) {
    case Grouping::Day: return day;
    // dayOfWeek runs 1 (Monday) to 7 (Sunday): a Sunday goes back 6 days, a Monday stays put.
    case Grouping::Week: return day.addDays(1 - day.dayOfWeek());
    case Grouping::Month: return QDate(day.year(), day.month(), 1);
  }
  // Reached only for a value outside the enum's three cases, as with the two functions below.
  return day;
}

QDate NextPeriod(const QDate& start, Grouping grouping) {
  switch (grouping) {
    case Grouping::Day: return start.addDays(1);
    case Grouping::Week: return start.addDays(7);
    // Month starts here are always a 1st, so adding a month lands on the next 1st.
    case Grouping::Month: return start.addMonths(1);
  }
  return start.addDays(1);
}

QString PeriodLabel(const QDate& start, Grouping grouping) {
  switch (grouping) {
    case Grouping::Day: return start.toString(QStringLiteral("yyyy-MM-dd"));
    // The " 주" suffix is how ShortPeriodLabel in the charts tells a week label from a day label.
    case Grouping::Week: return start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 주");
    case Grouping::Month: return start.toString(QStringLiteral("yyyy-MM"));
  }
  return {};
}

}  // namespace

QString CallKindTitle(CallKind kind) {
  switch (kind) {
    case CallKind::Incoming: return QStringLiteral("수신");
    case CallKind::Outgoing: return QStringLiteral("발신");
    // The missed title is the state text stored for missed calls, and the incoming and outgoing
    // titles are compared with INOUT in KindSql, so changing any of these texts changes what the
    // statistics match.
    case CallKind::Missed: return kMissedCallState;
    case CallKind::Other: return QStringLiteral("기타");
  }
  return {};
}

// The length check keeps partial end times out, and ETIME > STIME compares text, which orders like
// time because the format has a fixed width.
std::string CallSecondsSql() {
  // DATEDIFF gives a double in dialect 1: whole seconds, and sums past 32 bits stay exact.
  return "CASE WHEN CHAR_LENGTH(ETIME) = 19 AND ETIME > STIME "
         "THEN DATEDIFF(SECOND FROM CAST(STIME AS TIMESTAMP) TO CAST(ETIME AS TIMESTAMP)) END";
}

std::optional<StatisticsStatements> BuildStatisticsStatements(const HistorySearchFilter& filter, QString* error) {
  // A filter text that CP949 cannot hold ends the build here, leaving *error as BuildHistorySearch
  // set it.
  const auto search = BuildHistorySearch(filter, error);
  if (!search) return std::nullopt;
  const std::string where = search->condition + kWellFormedStart;
  const std::string secs = CallSecondsSql();

  // Only the per-day-and-hour statement uses KindSql, so only its parameter list gets the three
  // kind texts.
  SqlParams kind_params = search->params;
  kind_params.emplace_back("KMISSED", cp949::FromQStringLossy(kMissedCallState));
  kind_params.emplace_back("KIN", cp949::FromQStringLossy(CallKindTitle(CallKind::Incoming)));
  kind_params.emplace_back("KOUT", cp949::FromQStringLossy(CallKindTitle(CallKind::Outgoing)));

  // In the top callers, MAX(SHOWN) picks one spelling for a caller grouped by digits, and ORDER BY
  // 3 DESC, 4 DESC, 1 ranks by calls, then talk time, then shown name.
  StatisticsStatements s;
  // One short key for the day and hour (a shorter sort), and the timed calls counted by SECS being
  // NULL rather than by NULLIF(SECS, 0), which would work it out twice more: the server works out
  // a derived column again at every use.
  s.per_day_hour = Statement(
      "SELECT CALL_HOUR, KIND, COUNT(*) AS CALLS, SUM(SECS) AS TALK, COUNT(SECS) AS TIMED FROM "
      "(SELECT SUBSTRING(STIME FROM 1 FOR 13) AS CALL_HOUR, " + KindSql() + " AS KIND, " + secs +
          " AS SECS FROM VESPERMALLOW " + where + ") AS C GROUP BY CALL_HOUR, KIND",
      kind_params);
  // A call without a name belongs to its number, whatever way the number was written.
  s.top_callers = Statement(
      "SELECT FIRST 10 MAX(SHOWN) AS WHO, MAX(OFFICE) AS OFFICE, COUNT(*) AS CALLS, SUM(SECS) AS TALK FROM "
      "(SELECT CASE WHEN NAME > '' THEN NAME ELSE " + TelnoDigitsSql("") + " END AS CALLER, "
      "CASE WHEN NAME > '' THEN NAME ELSE TELNO END AS SHOWN, OFFICE, " + secs +
          " AS SECS FROM VESPERMALLOW " + where + " AND (NAME > '' OR TELNO > '')) AS C "
          "GROUP BY CALLER ORDER BY 3 DESC, 4 DESC, 1",
      search->params);
  // The missed calls the filters select, each with its first returning call (also one after the
  // period) and the user's mark. The search names the row VESPERMALLOW (its choice of the
  // unreturned ones looks up other rows).
  const std::string missed = "(" + MissedCallsSelectSql(search->filter + kWellFormedStart, "VESPERMALLOW") + ") AS M";
  // The delays are numbered in order by the server, and the median is the middle one (or the mean
  // of the two middle ones).
  const std::string delay = "CASE WHEN CHAR_LENGTH(CALLED_BACK_AT) = 19 THEN DATEDIFF(SECOND FROM CAST(STIME AS TIMESTAMP) "
                            "TO CAST(CALLED_BACK_AT AS TIMESTAMP)) END";
  // RN numbers the rows by delay with NULLs last, so the N delays hold RN 1..N. With N = 4 the two
  // RN tests give 2 and 3, which AVG averages; with N = 5 both give 3; with N = 0 nothing matches
  // and MEDIAN_DELAY is NULL. RETURNED counts a call back or a mark, CALLED_BACK only a call back
  // with a well-formed time.
  s.missed = Statement(
      "SELECT COUNT(*) AS MISSED, COUNT(CASE WHEN CALLED_BACK_AT IS NOT NULL OR MARKED_AT IS NOT NULL THEN 1 END) "
      "AS RETURNED, COUNT(DELAY) AS CALLED_BACK, "
      "AVG(CASE WHEN DELAY IS NOT NULL AND RN IN (FLOOR((N + 1) / 2.0), FLOOR(N / 2.0) + 1) THEN DELAY END) "
      "AS MEDIAN_DELAY FROM (SELECT CALLED_BACK_AT, MARKED_AT, DELAY, "
      "ROW_NUMBER() OVER (ORDER BY DELAY NULLS LAST) AS RN, COUNT(DELAY) OVER () AS N FROM "
      "(SELECT CALLED_BACK_AT, MARKED_AT, " + delay + " AS DELAY FROM " + missed + ") AS D) AS R",
      search->params);
  return s;
}

std::vector<DayHourCount> ReadCallsPerDayAndHour(db::Database& database, const StatisticsStatement& statement) {
  std::vector<DayHourCount> out;
  ForEachRow(database, statement, [&](db::Query& q) {
    DayHourCount c;
    // CALL_HOUR holds only digits, dashes and a space, so Latin-1 reads it; "yyyy-mm-dd hh" splits
    // into its first 10 characters and the hour from character 11.
    const QString hour = QString::fromLatin1(q.FieldAt(0).AsString());
    c.day = QDate::fromString(hour.left(10), QStringLiteral("yyyy-MM-dd"));
    bool ok = false;
    c.hour = hour.mid(11).toInt(&ok);
    // Dropping unreadable rows keeps every day valid and every hour in 0..23, which WeekHourGridOf
    // relies on.
    if (!c.day.isValid() || !ok || c.hour < 0 || c.hour > 23) return;
    const auto kind = q.FieldAt(1).AsInteger();
    // A kind number outside 0..3 counts as Other.
    c.kind = kind >= 0 && kind < kCallKindCount ? static_cast<CallKind>(kind) : CallKind::Other;
    c.calls = q.FieldAt(2).AsInteger();
    c.talk_seconds = q.FieldAt(3).AsInteger();  // NULL, so 0, without a call with a length
    c.timed_calls = q.FieldAt(4).AsInteger();
    out.push_back(c);
  });
  return out;
}

std::vector<DayKindCount> PerDay(const std::vector<DayHourCount>& hours) {
  // Keyed by day and kind, so the hours of a day merge and the result comes out ordered by day,
  // then kind.
  std::map<std::pair<QDate, int>, DayKindCount> days;
  for (const DayHourCount& h : hours) {
    DayKindCount& d = days[{h.day, static_cast<int>(h.kind)}];
    d.day = h.day;
    d.kind = h.kind;
    d.calls += h.calls;
    d.talk_seconds += h.talk_seconds;
    d.timed_calls += h.timed_calls;
  }
  std::vector<DayKindCount> out;
  out.reserve(days.size());
  for (const auto& [key, d] : days) out.push_back(d);
  return out;
}

WeekHourGrid WeekHourGridOf(const std::vector<DayHourCount>& hours) {
  WeekHourGrid grid{};
  // dayOfWeek 1..7 becomes row 0..6, Monday first; the rows must carry valid days and hours 0..23.
  for (const DayHourCount& h : hours) grid[h.day.dayOfWeek() - 1][h.hour] += h.calls;
  return grid;
}

std::vector<TopCaller> ReadTopCallers(db::Database& database, const StatisticsStatement& statement) {
  std::vector<TopCaller> out;
  ForEachRow(database, statement, [&](db::Query& q) {
    TopCaller c;
    c.who = q.FieldAt(0).AsString();
    c.office = q.FieldAt(1).AsString();
    c.calls = q.FieldAt(2).AsInteger();
    c.talk_seconds = q.FieldAt(3).AsInteger();
    out.push_back(std::move(c));
  });
  return out;
}

MissedSummary ReadMissedSummary(db::Database& database, const StatisticsStatement& statement) {
  MissedSummary summary;
  ForEachRow(database, statement, [&](db::Query& q) {
    // The statement yields one row; COUNT is never NULL, but the median is NULL without a call
    // back and then stays unset.
    summary.missed = q.FieldAt(0).AsInteger();
    summary.returned = q.FieldAt(1).AsInteger();
    summary.called_back = q.FieldAt(2).AsInteger();
    if (!q.FieldAt(3).IsNull()) summary.median_callback_seconds = q.FieldAt(3).AsFloat();
  });
  return summary;
}

Grouping GroupingFor(const QDate& from, const QDate& to) {
  // Both ends count, so from == to is 1 day: up to 62 days gives daily bars, 63 to 366 weekly, 367
  // or more monthly.
  const qint64 days = from.daysTo(to) + 1;
  if (days <= 62) return Grouping::Day;
  if (days <= 366) return Grouping::Week;
  return Grouping::Month;
}

std::int64_t PeriodTotals::TotalCalls() const {
  std::int64_t total = 0;
  for (const auto n : calls) total += n;
  return total;
}

double PeriodTotals::AverageSeconds() const {
  // 600 seconds over 4 timed calls averages 150; calls without a length are left out of both sums.
  return timed_calls > 0 ? static_cast<double>(talk_seconds) / static_cast<double>(timed_calls) : 0.0;
}

std::vector<PeriodTotals> FoldPeriods(const std::vector<DayKindCount>& days, const QDate& from, const QDate& to,
                                      Grouping grouping) {
  std::vector<PeriodTotals> periods;
  std::map<QDate, std::size_t> index;
  // An invalid or reversed range gives no periods.
  if (!from.isValid() || !to.isValid() || to < from) return periods;
  // Starts at the period holding `from`, so a range beginning mid-week still opens on its Monday,
  // and ends with the period holding `to`.
  for (QDate start = PeriodStart(from, grouping); start <= to; start = NextPeriod(start, grouping)) {
    PeriodTotals p;
    p.start = start;
    p.label = PeriodLabel(start, grouping);
    // The index maps each period start to its slot, so each day finds its period through its own
    // PeriodStart.
    index.emplace(start, periods.size());
    periods.push_back(std::move(p));
  }
  for (const DayKindCount& d : days) {
    const auto it = index.find(PeriodStart(d.day, grouping));
    // Days outside the listed periods are skipped.
    if (it == index.end()) continue;
    PeriodTotals& p = periods[it->second];
    p.calls[static_cast<int>(d.kind)] += d.calls;
    p.talk_seconds += d.talk_seconds;
    p.timed_calls += d.timed_calls;
  }
  return periods;
}

QString FormatSeconds(double seconds) {
  // Rounds half up to whole seconds: 3725 gives 1:02:05, 125 gives 2:05, 59.6 gives 1:00.
  const auto whole = static_cast<qint64>(seconds + 0.5);
  const qint64 h = whole / 3600, m = (whole % 3600) / 60, s = whole % 60;
  if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

HistorySearchFilter PeriodRange(StatisticsPeriod period, const QDateTime& now) {
  QDate first = now.date(), last = now.date();
  switch (period) {
    case StatisticsPeriod::Today:
    case StatisticsPeriod::Chosen:
      break;
    case StatisticsPeriod::ThisWeek:
      first = PeriodStart(now.date(), Grouping::Week);
      last = first.addDays(6);
      break;
    case StatisticsPeriod::ThisMonth:
      first = PeriodStart(now.date(), Grouping::Month);
      // The day before the next month's 1st, so a month of any length ends on its last day.
      last = first.addMonths(1).addDays(-1);
      break;
  }
  HistorySearchFilter f;
  f.from = QDateTime(first, QTime(0, 0, 0));
  f.to = QDateTime(last, QTime(23, 59, 59));
  return f;
}
