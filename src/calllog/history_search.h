#pragma once
// The condition of the call history search, built from what the search bar holds. Every value the
// user typed travels as a parameter; the texts below carry only parameter names.

#include "db/shared_statements.h"  // SqlParams

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

struct HistorySearchFilter {
  QDateTime from;  // both ends included, compared as "yyyy-mm-dd hh:nn:ss" texts
  QDateTime to;
  QString name;    // name or office contains it (blanks around it ignored)
  QString tel;     // TELNO contains its digits
  QString inout;   // "" for any direction
  QString state;   // "" for any state; kUnreturnedMissedChoice for the missed calls waiting for a call back
};

// The state choice that lists the missed calls nobody has returned yet (missed_calls.h).
inline const QString kUnreturnedMissedChoice = QStringLiteral("부재중 (회신 대기)");

struct HistorySearchQuery {
  std::string condition;  // "WHERE " + filter
  std::string filter;     // the condition alone
  std::string order;      // "ORDER BY STIME DESC"
  SqlParams params;
  // The order column and the parameter of the bound the order starts from: a browsing grid finds
  // rows it dropped by that bound (db::DataSet::SetRowWindowSeek).
  std::string seek_column = "STIME";
  std::string seek_param = "STO";
};

// nullopt, with a Korean message in *error, when a text cannot be written in CP949.
std::optional<HistorySearchQuery> BuildHistorySearch(const HistorySearchFilter& filter, QString* error = nullptr);

// The default range of a newly opened browser: the same time of day 30 days before `now`, to the
// end (23:59:59) of `now`'s day.
HistorySearchFilter DefaultHistorySearchRange(const QDateTime& now);
