#pragma once
// A small table held in memory (figures a window worked out, not rows of a dataset), exported the
// way a list is: the same HTML table and worksheet, the same dialog.
//
//   ExportTable t;  t.columns = {{"DAY", "날짜"}, {"CALLS", "통화 수"}};
//   t.rows.push_back({std::string("2024-03-31"), db::Value(12)});
//   ExportTableToExcel(t, "CALL STATISTICS");

#include "db/value.h"
#include "export/export_columns.h"
#include "export/html_table_writer.h"
#include "export/worksheet_writer.h"

#include <QString>

#include <string>
#include <vector>

struct ExportTable {
  struct Column {
    std::string field_name;  // CP949
    std::string caption;     // CP949
  };
  std::vector<Column> columns;
  // One value per column: text (CP949) goes in a text cell, integers and doubles in number cells.
  std::vector<std::vector<db::Value>> rows;
};

// The table as the worksheet writer reads it.
class ExportTableWorksheetSource : public WorksheetSource {
 public:
  explicit ExportTableWorksheetSource(const ExportTable& table, char decimal_point = '.')
      : table_(table), decimal_point_(decimal_point) {}
  int ColumnCount() const override { return static_cast<int>(table_.columns.size()); }
  std::string FieldName(int column) const override { return table_.columns[column].field_name; }
  std::string TitleCaption(int column) const override { return table_.columns[column].caption; }
  qint64 RecordCount() const override { return static_cast<qint64>(table_.rows.size()); }
  bool First() override { row_ = 0; return true; }
  bool Next() override { ++row_; return true; }
  bool AtEnd() const override { return row_ >= table_.rows.size(); }
  bool CellText(int column, std::string* text) override;

 private:
  const ExportTable& table_;
  char decimal_point_;
  std::size_t row_ = 0;
};

// The HTML table of `table` at `path`, replacing any file there (options.include_memo is unused).
ExportResult WriteHtmlTable(const QString& path, const ExportTable& table, const HtmlTableOptions& options);

// The export dialog for `table`, shown modally (the title row of captions on: a table's field
// names alone say little).
void ExportTableToExcel(const ExportTable& table, const QString& title, QWidget* parent = nullptr);
