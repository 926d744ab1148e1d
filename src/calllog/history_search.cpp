#include "calllog/history_search.h"

#include "config/cp949.h"
#include "config/date_time.h"
#include "db/missed_calls.h"

std::optional<HistorySearchQuery> BuildHistorySearch(const HistorySearchFilter& filter, QString* error) {
  HistorySearchQuery q;
  q.condition = "WHERE STIME >= :SFROM AND STIME <= :STO";
  q.params.emplace_back("SFROM", cp949::FromQStringLossy(FormatDateTime(filter.from)));
  q.params.emplace_back("STO", cp949::FromQStringLossy(FormatDateTime(filter.to)));

  const QString name = filter.name.trimmed();
  if (!name.isEmpty()) {
    const auto bytes = cp949::FromQString(name, error);
    if (!bytes) return std::nullopt;
    // The pattern is built in SQL so the parameter itself never exceeds the column's width.
    q.condition += " AND (NAME LIKE '%' || :SNAME || '%' OR OFFICE LIKE '%' || :SNAME || '%')";
    q.params.emplace_back("SNAME", *bytes);
  }
  const QString tel = filter.tel.trimmed();
  if (!tel.isEmpty()) {
    // Only the digits matter, so text CP949 cannot hold is simply not a digit.
    q.condition += " AND TELNO LIKE '%' || :STEL || '%'";
    q.params.emplace_back("STEL", DigitsOnly(cp949::FromQStringLossy(tel)));
  }
  if (!filter.inout.isEmpty()) {
    const auto bytes = cp949::FromQString(filter.inout, error);
    if (!bytes) return std::nullopt;
    q.condition += " AND INOUT = :SINOUT";
    q.params.emplace_back("SINOUT", *bytes);
  }
  if (filter.state == kUnreturnedMissedChoice) {
    q.condition += " AND " + UnreturnedMissedCallSql("VESPERMALLOW");
  } else if (!filter.state.isEmpty()) {
    const auto bytes = cp949::FromQString(filter.state, error);
    if (!bytes) return std::nullopt;
    q.condition += " AND STATE = :SSTATE";
    q.params.emplace_back("SSTATE", *bytes);
  }
  // Calls with the same start time come back in one order every time: every search walks the
  // descending STIME index (the indexes of a chosen state or of the missed calls' numbers only
  // filter that walk), whose equal keys stay in record-number order. (A tie-breaking column would cost that walk: the server would
  // sort the whole result before the first row.)
  q.order = "ORDER BY STIME DESC";
  q.filter = q.condition.substr(std::string_view("WHERE ").size());
  return q;
}

HistorySearchFilter DefaultHistorySearchRange(const QDateTime& now) {
  HistorySearchFilter f;
  f.from = DaysBefore(now, 30);
  f.to = QDateTime(now.date(), QTime(23, 59, 59));
  return f;
}
