/*
 * Turns the statistics results into ExportTables. Each builder sets columns as a field name plus a
 * CP949 caption, then adds one row of db::Value per period, weekday, caller or summary item.
 * Numbers stay integers and texts pass through Cp, so the window and the export read the same
 * table.
 */
#include "stats/statistics_tables.h"

#include "config/cp949.h"

namespace {

std::string Cp(const QString& text) { return cp949::FromQStringLossy(text); }

ExportTable::Column Col(const char* field, const QString& caption) { return {field, Cp(caption)}; }

db::Value Count(std::int64_t n) { return db::Value(n); }

}  // namespace

QString WeekdayTitle(int monday_based) {
  static const char* const kDays[] = {"월", "화", "수", "목", "금", "토", "일"};
  // Any index outside 0..6 gives an empty title.
  return monday_based >= 0 && monday_based < 7 ? QString::fromUtf8(kDays[monday_based]) : QString();
}

ExportTable CallsPerPeriodTable(const std::vector<PeriodTotals>& periods) {
  ExportTable t;
  t.columns = {Col("PERIOD", QStringLiteral("기간")),
               Col("INCOMING", CallKindTitle(CallKind::Incoming)),
               Col("OUTGOING", CallKindTitle(CallKind::Outgoing)),
               Col("MISSED", CallKindTitle(CallKind::Missed)),
               Col("OTHER", CallKindTitle(CallKind::Other)),
               Col("CALLS", QStringLiteral("합계"))};
  for (const PeriodTotals& p : periods) {
    // The label comes first, then each entry of p.calls in order, then the total; the four kind
    // columns above line up only while calls holds four counts in that order.
    std::vector<db::Value> row{db::Value(Cp(p.label))};
    for (const auto n : p.calls) row.push_back(Count(n));
    row.push_back(Count(p.TotalCalls()));
    t.rows.push_back(std::move(row));
  }
  return t;
}

ExportTable WeekHourTable(const WeekHourGrid& grid) {
  ExportTable t;
  t.columns.push_back(Col("WEEKDAY", QStringLiteral("요일")));
  for (int h = 0; h < 24; ++h)
    t.columns.push_back({QStringLiteral("H%1").arg(h, 2, 10, QChar('0')).toStdString(), Cp(QStringLiteral("%1시").arg(h))});
  t.columns.push_back(Col("CALLS", QStringLiteral("합계")));
  for (int d = 0; d < 7; ++d) {
    std::vector<db::Value> row{db::Value(Cp(WeekdayTitle(d)))};
    std::int64_t total = 0;
    for (int h = 0; h < 24; ++h) {
      row.push_back(Count(grid[d][h]));
      total += grid[d][h];
    }
    // The row total is summed here from the 24 cells, not read from the grid.
    row.push_back(Count(total));
    t.rows.push_back(std::move(row));
  }
  return t;
}

ExportTable TalkTimeTable(const std::vector<PeriodTotals>& periods) {
  ExportTable t;
  t.columns = {Col("PERIOD", QStringLiteral("기간")),
               Col("TIMED_CALLS", QStringLiteral("통화 수")),
               Col("TALK", QStringLiteral("합계 시간")),
               Col("AVERAGE", QStringLiteral("평균 시간")),
               Col("TALK_SECONDS", QStringLiteral("합계(초)")),
               Col("AVERAGE_SECONDS", QStringLiteral("평균(초)"))};
  for (const PeriodTotals& p : periods) {
    // The average is rounded half up to whole seconds, so 12.5 becomes 13 and 12.4 becomes 12. The
    // same rounded value feeds both the formatted column and the raw column.
    const auto average = static_cast<std::int64_t>(p.AverageSeconds() + 0.5);
    t.rows.push_back({db::Value(Cp(p.label)), Count(p.timed_calls), db::Value(Cp(FormatSeconds(p.talk_seconds))),
                      db::Value(Cp(FormatSeconds(average))), Count(p.talk_seconds), Count(average)});
  }
  return t;
}

ExportTable TopCallersTable(const std::vector<TopCaller>& callers) {
  ExportTable t;
  t.columns = {Col("RANK", QStringLiteral("순위")),
               Col("WHO", QStringLiteral("고객")),
               Col("OFFICE", QStringLiteral("소속")),
               Col("CALLS", QStringLiteral("통화 수")),
               Col("TALK", QStringLiteral("통화 시간")),
               Col("TALK_SECONDS", QStringLiteral("통화 시간(초)"))};
  // Ranks follow the order of callers, starting at 1, so equal counts still get different ranks.
  int rank = 0;
  for (const TopCaller& c : callers)
    t.rows.push_back({Count(++rank), db::Value(c.who), db::Value(c.office), Count(c.calls),
                      db::Value(Cp(FormatSeconds(static_cast<double>(c.talk_seconds)))), Count(c.talk_seconds)});
  return t;
}

QString MedianCallbackText(const MissedSummary& summary) {
  return summary.median_callback_seconds ? FormatSeconds(*summary.median_callback_seconds) : QStringLiteral("-");
}

ExportTable MissedCallsTable(const MissedSummary& summary) {
  ExportTable t;
  t.columns = {Col("ITEM", QStringLiteral("항목")), Col("VALUE", QStringLiteral("값"))};
  auto row = [&](const QString& item, db::Value value) { t.rows.push_back({db::Value(Cp(item)), std::move(value)}); };
  row(QStringLiteral("부재중 전화"), Count(summary.missed));
  row(QStringLiteral("회신함"), Count(summary.returned));
  // Unreturned is derived as missed minus returned: 10 missed with 7 returned gives 3.
  row(QStringLiteral("회신 안 함"), Count(summary.missed - summary.returned));
  row(QStringLiteral("전화로 회신"), Count(summary.called_back));
  row(QStringLiteral("회신까지 걸린 시간 (중앙값)"), db::Value(Cp(MedianCallbackText(summary))));
  return t;
}
