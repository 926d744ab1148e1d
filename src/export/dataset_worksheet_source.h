#pragma once
// The records of a db::DataSet as the worksheet writer reads them: the exported columns (memo
// columns always, with their text or "<메모>"), every record from the first, cells as text.

#include "db/dataset.h"
#include "export/export_columns.h"
#include "export/worksheet_writer.h"

#include <vector>

class DataSetWorksheetSource : public WorksheetSource {
 public:
  // `decimal_point` is the user's, for fields holding floating-point numbers.
  DataSetWorksheetSource(db::DataSet& data, const std::vector<ExportColumn>& columns, bool include_memo,
                         char decimal_point = '.');

  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::string FieldName(int column) const override { return columns_[column].field_name; }
  std::string TitleCaption(int column) const override { return columns_[column].caption; }
  qint64 RecordCount() const override { return record_count_; }
  bool First() override;
  bool Next() override;
  bool AtEnd() const override { return data_.Eof(); }
  bool CellText(int column, std::string* text) override;

 private:
  db::DataSet& data_;
  std::vector<ExportColumn> columns_;
  bool include_memo_;
  char decimal_point_;
  qint64 record_count_ = -1;
};
