/*
 * Writes the rows of recorded takes: each new take's row goes into the recent list's own dataset,
 * so the grid shows it at once, and is finished later by one UPDATE on the database, matched by
 * the recording's file name. While the list's dataset is closed, takes get no row.
 */
#include "app/recent_list_call_rows.h"

#include "app/recent_call_list.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "db/db_error.h"
#include "db/record_id.h"
#include "db/shared_statements.h"

RecentListCallRows::RecentListCallRows(RecentCallList& list, db::Database& database, std::function<int()> list_limit)
    : list_(list), database_(database), list_limit_(std::move(list_limit)) {}

bool RecentListCallRows::IsOpen() const { return list_.fqrTel().Active(); }

QString RecentListCallRows::InsertTakeRow(const QDateTime& when, int row_counter, const QString& file_name) {
  db::DataSet& ds = list_.fqrTel();
  if (!ds.Active()) return {};
  const std::string oid = MakeRecordId(row_counter, when);
  const std::string time = FormatDateTime(when).toStdString();
  try {
    ds.First();
    ds.Insert();
    ds.FieldByName("OID").SetAsString(oid);
    ds.FieldByName("INOUT").SetAsString(cp949::FromQStringLossy(QStringLiteral("수신")));
    ds.FieldByName("STIME").SetAsString(time);
    // The end time starts equal to the start time; CompleteTakeRow later sets the real end and the
    // file size.
    ds.FieldByName("ETIME").SetAsString(time);
    ds.FieldByName("RECFILE").SetAsString(cp949::FromQStringLossy(file_name));
    ds.Post();
  } catch (const db::DbError&) {
    // A failed Post can leave the row in insert state, so it is cancelled to keep the list
    // browsable; the empty id tells the caller no row was written.
    if (ds.Active() && ds.State() != db::DataSetState::Browse) ds.Cancel();
    return {};
  }
  const int limit = list_limit_();
  // Takes add rows without dropping any. Once the list holds 50 more than the limit, it is read
  // again to cut it back; with a limit of 80, the 131st row triggers the reload.
  if (ds.FetchedCount() > limit + 50) list_.RefreshRecentList(limit);
  return QString::fromStdString(oid);
}

bool RecentListCallRows::CompleteTakeRow(const QString& file_name, const QDateTime& end, long long size) {
  const SqlParams params = {{"ETIME", db::Value(FormatDateTime(end).toStdString())},
                            {"RECFILESIZE", db::Value(static_cast<std::int64_t>(size))},
                            {"RECFILE", db::Value(cp949::FromQStringLossy(file_name))}};
  return ExecUpdateWithParams(database_, "VESPERMALLOW", "WHERE recfile = :RECFILE ",
                              "SET etime = :ETIME, recfilesize = :RECFILESIZE ", params);
}
