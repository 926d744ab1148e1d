#pragma once
// Call rows of takes in the table VESPERMALLOW. The row is inserted at the take's start through a
// dataset (the recent list's, at its first row, or one of its own on an empty selection for a
// program without a list) and completed at the end with one UPDATE by the file name.

#include "recorder/call_rows.h"

#include <functional>
#include <memory>

namespace db {
class Database;
class DataSet;
}  // namespace db

class DbCallRows : public CallRowWriter {
 public:
  // Through the recent list's dataset; rows are added only while it is open.
  explicit DbCallRows(db::DataSet* recent_list);
  // Through a dataset of its own on `database`, opened by Open().
  explicit DbCallRows(db::Database& database);
  ~DbCallRows() override;

  // Opens the own dataset (on a connected database); false when that fails.
  bool Open();

  bool IsOpen() const override;
  QString InsertTakeRow(const QDateTime& when, int row_counter, const QString& file_name) override;
  bool CompleteTakeRow(const QString& file_name, const QDateTime& end, long long size) override;

  // Called after each inserted row (the recent list reloads itself when it has grown too long).
  std::function<void()> AfterInsert;

 private:
  db::Database& database_;
  std::unique_ptr<db::DataSet> own_;
  db::DataSet* dataset_;
};
