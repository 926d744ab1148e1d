/*
 * Feeds a db::DataSet to the worksheet writer by moving the dataset's own cursor. First and Next
 * reposition it, AtEnd reads its Eof, and CellText reads the current record. Each dataset
 * exception caught here becomes a false return, leaving the writer to report it.
 */
#include "export/dataset_worksheet_source.h"

#include <exception>

DataSetWorksheetSource::DataSetWorksheetSource(db::DataSet& data, const std::vector<ExportColumn>& columns,
                                               bool include_memo, char decimal_point)
    : data_(data), include_memo_(include_memo), decimal_point_(decimal_point) {
  // Columns are filtered here, so CellText's column numbers index the exported columns only, not
  // the grid's.
  for (const ExportColumn& column : columns)
    if (IsExportedColumn(column)) columns_.push_back(column);
  // Counted once, before the walk: the writer refuses a list longer than a worksheet up front.
  // A count that fails is unknown (-1), which the writer refuses as unreadable.
  try {
    record_count_ = data_.RecordCount();
  } catch (const std::exception&) {
    record_count_ = -1;
  }
}

bool DataSetWorksheetSource::First() {
  try {
    data_.First();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DataSetWorksheetSource::Next() {
  try {
    data_.Next();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DataSetWorksheetSource::CellText(int column, std::string* text) {
  const ExportColumn& c = columns_[column];
  try {
    const db::Field& field = data_.FieldAt(c.field_index);
    // Switches on the type saved in the column when it was built; a Blob cell gets the placeholder
    // unless memos were asked for.
    switch (c.type) {
      case db::Field::Type::Blob:
        *text = include_memo_ ? field.AsString() : std::string(kMemoPlaceholder);
        break;
      case db::Field::Type::Text: *text = field.AsString(); break;
      case db::Field::Type::Integer: *text = std::to_string(field.AsInteger()); break;
      case db::Field::Type::Float: *text = GeneralNumberText(field.AsFloat(), decimal_point_); break;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
