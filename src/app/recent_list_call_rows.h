#pragma once
// The main window's call rows: each take's row is inserted at the top of the recent list through
// its dataset (so it shows at once) and completed by one UPDATE when the take ends. While the list
// is closed (no database) takes get no row.

#include "recorder/call_rows.h"

#include <functional>

class RecentCallList;
namespace db {
class Database;
}

class RecentListCallRows : public CallRowWriter {
 public:
  RecentListCallRows(RecentCallList& list, db::Database& database, std::function<int()> list_limit);

  bool IsOpen() const override;
  QString InsertTakeRow(const QDateTime& when, int row_counter, const QString& file_name) override;
  bool CompleteTakeRow(const QString& file_name, const QDateTime& end, long long size) override;

 private:
  RecentCallList& list_;
  db::Database& database_;
  std::function<int()> list_limit_;
};
