/*
 * Tests the call statistics read from the call history. A HistorySearchFilter is turned into
 * statements by BuildStatisticsStatements, and those statements feed several readers: per day and
 * hour, which is folded into periods or a weekday-by-hour grid; top callers; and a missed-call
 * summary. The fixture's AddWeek fills in calls from 2024-03-31 to 2024-04-06, and Week() selects
 * them. Pure helpers are tested without a database: period grouping, preset ranges and export
 * tables.
 */
#include "stats/call_statistics.h"
#include "stats/statistics_tables.h"
#include "stats_fixture.h"


namespace {

using Kinds = std::array<std::int64_t, kCallKindCount>;  // 수신, 발신, 부재중, 기타

// Builds the statements for the filter, reads the per-day-and-hour rows and collapses them to
// days. It then folds those days into periods between the filter's dates, using whatever grouping
// GroupingFor picks for that span. A filter that builds no statements shows up as a failed
// expectation.
std::vector<PeriodTotals> Days(db::Database& db, const HistorySearchFilter& f) {
  const auto s = BuildStatisticsStatements(f);
  EXPECT_TRUE(s.has_value());
  return FoldPeriods(PerDay(ReadCallsPerDayAndHour(db, s->per_day_hour)), f.from.date(), f.to.date(),
                     GroupingFor(f.from.date(), f.to.date()));
}

class CallStatisticsTest : public StatsFixture {};

// Compares field by field so a failure names the figure that differs. The median is optional and
// is empty when no call was returned.
void ExpectSummary(const MissedSummary& got, const MissedSummary& expected) {
  EXPECT_EQ(got.missed, expected.missed);
  EXPECT_EQ(got.returned, expected.returned);
  EXPECT_EQ(got.called_back, expected.called_back);
  EXPECT_EQ(got.median_callback_seconds, expected.median_callback_seconds);
}

TEST_F(CallStatisticsTest, CallsAndTalkTimePerDayCountWhereTheCallBeganAndFillEmptyDays) {
  AddWeek();
  const auto days = Days(dm_.fdbTel, Week());
  struct Expect {
    const char* label;
    Kinds calls;
    std::int64_t talk, timed;
  };
  // Each calls array is ordered incoming, outgoing, missed, other. talk is summed seconds, and
  // timed counts only the calls that have an end time.
  const Expect expected[] = {
      {"2024-03-31", {1, 1, 0, 0}, 1205 + 120, 2},  // across midnight: all of it on Sunday
      {"2024-04-01", {0, 1, 1, 0}, 60 + 60, 2},
      {"2024-04-02", {0, 0, 2, 0}, 60, 2},
      {"2024-04-03", {1, 0, 0, 0}, 300, 1},
      {"2024-04-04", {0, 0, 1, 0}, 0, 0},  // no end time: a call without a length
      {"2024-04-05", {0, 0, 0, 0}, 0, 0},
      {"2024-04-06", {0, 0, 0, 0}, 0, 0},
  };
  ASSERT_EQ(days.size(), std::size(expected));
  for (std::size_t i = 0; i < days.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(days[i].label, QString::fromLatin1(expected[i].label));
    EXPECT_EQ(days[i].calls, expected[i].calls);
    EXPECT_EQ(days[i].talk_seconds, expected[i].talk);
    EXPECT_EQ(days[i].timed_calls, expected[i].timed);
  }
  // The average is talk over timed calls: (1205 + 120) / 2 = 662.5. A day with no timed calls
  // averages 0 rather than dividing by zero.
  EXPECT_DOUBLE_EQ(days[0].AverageSeconds(), 662.5);
  EXPECT_DOUBLE_EQ(days[4].AverageSeconds(), 0.0);
}

TEST_F(CallStatisticsTest, TheHistorysFiltersSelectTheCallsSummed) {
  AddWeek();
  struct Case {
    const char* what;
    HistorySearchFilter filter;
    std::int64_t calls;
  };
  std::vector<Case> cases;
  // 2 + 2 + 2 + 1 + 1 calls over the seven days of the first test.
  cases.push_back({"all", Week(), 8});
  HistorySearchFilter f = Week();
  f.inout = U("발신");
  cases.push_back({"outgoing", f, 2});
  f = Week();
  f.state = U("부재중");
  cases.push_back({"missed", f, 4});
  f = Week();
  // The spaces around the name do not stop it from matching the two calls of one caller.
  f.name = U(" 홍 ");
  cases.push_back({"name", f, 2});
  f = Week();
  // A part of the number's digits is enough to select its calls.
  f.tel = "1111";
  cases.push_back({"digits", f, 2});
  f = Week();
  // The days after the last call are still folded in, only with nothing to sum.
  f.from = QDateTime(QDate(2024, 4, 5), QTime(0, 0));
  cases.push_back({"an empty period", f, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t calls = 0;
    for (const PeriodTotals& p : Days(dm_.fdbTel, c.filter)) calls += p.TotalCalls();
    EXPECT_EQ(calls, c.calls);
  }
}

// The grid is indexed [weekday][hour], with Monday at 0 and Sunday at 6.
TEST_F(CallStatisticsTest, TheWeekByHourGridPutsEachCallOnItsWeekdayAndStartingHour) {
  AddWeek();
  const auto s = BuildStatisticsStatements(Week());
  const WeekHourGrid grid = WeekHourGridOf(ReadCallsPerDayAndHour(dm_.fdbTel, s->per_day_hour));
  WeekHourGrid expected{};
  expected[6][23] = 1;  // Sunday, across midnight
  expected[6][10] = 1;
  expected[0][9] = 2;  // Monday
  expected[1][11] = 1;
  expected[1][12] = 1;
  expected[2][12] = 1;
  expected[3][15] = 1;
  EXPECT_EQ(grid, expected);
}

TEST_F(CallStatisticsTest, TopCallersGroupByNameOrElseByTheNumbersDigits) {
  AddWeek();
  // A second call on a number written with dashes, ten seconds long, gives that number two calls
  // and 40 s.
  AddCall(Call("2024-04-05 08:00:00", "2024-04-05 08:00:10", "발신", "", "02-333-4444"));
  const auto s = BuildStatisticsStatements(Week());
  const auto top = ReadTopCallers(dm_.fdbTel, s->top_callers);
  // A named caller, three numbers with two calls each, and one number with a single call.
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[0].who, Cp("홍길동"));
  EXPECT_EQ(top[0].calls, 2);
  EXPECT_EQ(top[0].talk_seconds, 1325);
  // Numbers written two ways are one caller; equal counts go by talk time.
  const std::vector<std::string> expected_digits{"025556666", "01011112222", "023334444"};
  const std::vector<std::int64_t> expected_talk{330, 120, 40};
  for (int i = 1; i <= 3; ++i) {
    // Only the digits are compared, so the test does not fix how the number is shown.
    EXPECT_EQ(DigitsOnly(top[i].who), expected_digits[i - 1]);
    EXPECT_EQ(top[i].calls, 2);
    EXPECT_EQ(top[i].talk_seconds, expected_talk[i - 1]);
  }
  EXPECT_EQ(DigitsOnly(top[4].who), "0317778888");
}

TEST_F(CallStatisticsTest, MissedCallsCountTheReturnedOnesAndTheMedianTimeToTheCallBack) {
  AddWeek();
  struct Case {
    const char* what;
    HistorySearchFilter filter;
    MissedSummary expected;
  };
  std::vector<Case> cases;
  // Called back after 1800 s and answered after 86400 s; marked; one never returned.
  cases.push_back({"the week", Week(), {4, 3, 2, (1800.0 + 86400.0) / 2}});
  HistorySearchFilter f = Week();
  f.to = QDateTime(QDate(2024, 4, 1), QTime(23, 59, 59));
  // Ending the period on Monday night leaves one missed call, returned after 1800 s.
  cases.push_back({"Sunday and Monday", f, {1, 1, 1, 1800.0}});
  f = Week();
  f.from = QDateTime(QDate(2024, 4, 2), QTime(11, 30, 0));
  // A returning call outside the period still returns a missed call inside it.
  cases.push_back({"from Tuesday noon", f, {2, 2, 1, 86400.0}});
  f = Week();
  f.from = QDateTime(QDate(2024, 4, 5), QTime(0, 0, 0));
  // With no missed call in the period the median is empty, not zero.
  cases.push_back({"no missed calls", f, {0, 0, 0, std::nullopt}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = BuildStatisticsStatements(c.filter);
    const MissedSummary got = ReadMissedSummary(dm_.fdbTel, s->missed);
    ExpectSummary(got, c.expected);
  }
}

TEST_F(CallStatisticsTest, EachMissedCallIsReturnedByTheFirstCallStrictlyAfterIt) {
  AddWeek();
  // Each case on a number of its own, picked out by its last digits.
  AddCall(Call("2024-04-01 10:00:00", "", "수신", "부재중", "010)2000-0001"));
  // The three calls on this number are written three ways, yet match as one number by their
  // digits. The call at 10:10 returns the missed call after 600 s.
  AddCall(Call("2024-04-01 10:00:00", "", "발신", "", "010-2000-0001"));  // the same second
  AddCall(Call("2024-04-01 10:10:00", "", "발신", "", "01020000001"));
  AddCall(Call("2024-04-01 11:00:00", "", "수신", "부재중", "010)2000-0002"));
  // An answered incoming call in the very same second does not return the missed call.
  AddCall(Call("2024-04-01 11:00:00", "", "수신", "", "010)2000-0002"));
  AddCall(Call("2024-04-02 09:00:00", "", "수신", "부재중", "010)2000-0003"));
  // 09:05 − 09:00 = 300 s; the answered call at 09:20 comes too late to count.
  AddCall(Call("2024-04-02 09:05:00", "", "발신", "", "010)2000-0003"));
  AddCall(Call("2024-04-02 09:20:00", "", "수신", "", "010)2000-0003"));
  AddCall(Call("2024-04-06 22:00:00", "", "수신", "부재중", "010)2000-0004"));
  // 2024-04-06 22:00 to 2024-04-08 22:00 is 172800 s, so a return after the period still counts.
  AddCall(Call("2024-04-08 22:00:00", "", "발신", "", "010)2000-0004"));  // after the week
  // A call out in the missed state returns the call before it and is returned by the next.
  AddCall(Call("2024-04-03 08:00:00", "", "수신", "부재중", "010)2000-0005"));
  // This call returns the 08:00 call after 1800 s, and the 09:30 call returns it after 3600 s. The
  // median is (1800 + 3600) / 2 = 2700.
  AddCall(Call("2024-04-03 08:30:00", "", "발신", "부재중", "010)2000-0005"));
  AddCall(Call("2024-04-03 09:30:00", "", "수신", "", "010)2000-0005"));
  // A withheld number is no number: a later call whose number was not read does not return it.
  AddCall(Call("2024-04-04 10:00:00", "", "수신", "부재중", "", "비공개"));
  AddCall(Call("2024-04-04 10:05:00", "", "발신", "", ""));
  struct Case {
    const char* what;
    const char* tel;
    MissedSummary expected;
    const char* name = "";
  };
  const Case cases[] = {
      {"a call back in the same second does not return it, the next one does", "0001", {1, 1, 1, 600.0}},
      {"answered in the same second only", "0002", {1, 0, 0, std::nullopt}},
      {"two calls after it: the first counts", "0003", {1, 1, 1, 300.0}},
      {"called back after the period", "0004", {1, 1, 1, 172800.0}},
      {"returned by a missed call out, which a later call returns", "0005", {2, 2, 2, (1800.0 + 3600.0) / 2}},
      {"a withheld number, then a call out without a number", "", {1, 0, 0, std::nullopt}, "비공개"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistorySearchFilter f = Week();
    // Each case picks out its calls by the tel filter's digits. The withheld case has no digits,
    // so it uses the name instead.
    f.tel = QString::fromLatin1(c.tel);
    f.name = QString::fromUtf8(c.name);
    const auto s = BuildStatisticsStatements(f);
    const MissedSummary got = ReadMissedSummary(dm_.fdbTel, s->missed);
    ExpectSummary(got, c.expected);
  }
}

TEST_F(CallStatisticsTest, TheMissedCallsWaitingForACallBackCanBeTheFilter) {
  AddWeek();
  HistorySearchFilter f = Week();
  f.state = kUnreturnedMissedChoice;
  const auto s = BuildStatisticsStatements(f);
  ExpectSummary(ReadMissedSummary(dm_.fdbTel, s->missed), {1, 0, 0, std::nullopt});  // 02)333-4444
}

// From 2024-01-01, days are kept up to 62 days, weeks from 63 days through 366, and months beyond
// that.
TEST(CallStatisticsPeriods, LongRangesGoByWeekOrMonthAndKeepEmptyPeriods) {
  EXPECT_EQ(GroupingFor(QDate(2024, 1, 1), QDate(2024, 3, 2)), Grouping::Day);  // 62 days
  EXPECT_EQ(GroupingFor(QDate(2024, 1, 1), QDate(2024, 3, 3)), Grouping::Week);
  EXPECT_EQ(GroupingFor(QDate(2024, 1, 1), QDate(2024, 12, 31)), Grouping::Week);  // 366 days
  EXPECT_EQ(GroupingFor(QDate(2024, 1, 1), QDate(2025, 1, 1)), Grouping::Month);

  // Fields are date, kind, calls, talk seconds and timed calls. The months below show this: March
  // adds 2 missed calls with no talk to 1 outgoing call of 60 s.
  std::vector<DayKindCount> days{{QDate(2024, 1, 31), CallKind::Incoming, 3, 90, 3},
                                 {QDate(2024, 3, 1), CallKind::Missed, 2, 0, 0},
                                 {QDate(2024, 3, 31), CallKind::Outgoing, 1, 60, 1},
                                 {QDate(2024, 4, 1), CallKind::Outgoing, 5, 60, 1}};  // after the range
  // January through March gives three months. The row on April 1 lies outside the range and is
  // dropped.
  const auto months = FoldPeriods(days, QDate(2024, 1, 15), QDate(2024, 3, 31), Grouping::Month);
  ASSERT_EQ(months.size(), 3u);
  EXPECT_EQ(months[0].label, "2024-01");
  EXPECT_EQ(months[0].calls, (Kinds{3, 0, 0, 0}));
  EXPECT_EQ(months[1].TotalCalls(), 0);  // February, empty
  EXPECT_EQ(months[2].calls, (Kinds{0, 1, 2, 0}));
  EXPECT_EQ(months[2].talk_seconds, 60);

  // Weeks run Monday to Sunday: Sunday the 31st is in the week of Monday the 25th.
  const auto weeks = FoldPeriods(days, QDate(2024, 3, 1), QDate(2024, 4, 1), Grouping::Week);
  ASSERT_EQ(weeks.size(), 6u);
  EXPECT_EQ(weeks.front().start, QDate(2024, 2, 26));
  EXPECT_EQ(weeks[4].label, U("2024-03-25 주"));
  EXPECT_EQ(weeks[4].calls, (Kinds{0, 1, 0, 0}));
  EXPECT_EQ(weeks[5].calls, (Kinds{0, 5, 0, 0}));
}

// A fixed now makes the ranges exact: the week runs Monday Feb 26 to Sunday Mar 3, and the month
// ends on the leap day.
TEST(CallStatisticsPeriods, ThePresetPeriodsRunFromTheirFirstSecondToTheirLast) {
  const QDateTime now(QDate(2024, 2, 29), QTime(14, 5, 33));  // a Thursday in a leap February
  auto range = [&](StatisticsPeriod p) {
    const HistorySearchFilter f = PeriodRange(p, now);
    return f.from.toString("yyyy-MM-dd HH:mm:ss") + " " + f.to.toString("yyyy-MM-dd HH:mm:ss");
  };
  EXPECT_EQ(range(StatisticsPeriod::Today), "2024-02-29 00:00:00 2024-02-29 23:59:59");
  EXPECT_EQ(range(StatisticsPeriod::ThisWeek), "2024-02-26 00:00:00 2024-03-03 23:59:59");
  EXPECT_EQ(range(StatisticsPeriod::ThisMonth), "2024-02-01 00:00:00 2024-02-29 23:59:59");
}

TEST(CallStatisticsTables, TablesCarryTheFiguresAsNumbersAndTexts) {
  PeriodTotals p;
  p.label = "2024-03-31";
  p.calls = {1, 1, 0, 0};
  p.talk_seconds = 3725;
  p.timed_calls = 2;
  const ExportTable calls = CallsPerPeriodTable({p});
  ASSERT_EQ(calls.rows.size(), 1u);
  // The last column is the row's total, 1 + 1 calls.
  EXPECT_EQ(calls.rows[0].back(), db::Value(2));
  const ExportTable talk = TalkTimeTable({p});
  // 3725 s is shown as hours, minutes and seconds.
  EXPECT_EQ(talk.rows[0][2].AsString(), "1:02:05");
  // The average 3725 / 2 comes out as 1863 s, shown as minutes and seconds.
  EXPECT_EQ(talk.rows[0][3].AsString(), "31:03");  // 1862.5 s rounded
  const ExportTable missed = MissedCallsTable({4, 3, 2, 44100.0});
  // 4 missed calls less 3 returned gives 1.
  EXPECT_EQ(missed.rows[2][1], db::Value(1));  // not returned
  // The median of 44100 s is 12 h 15 min.
  EXPECT_EQ(missed.rows[4][1].AsString(), "12:15:00");
}

}  // namespace
