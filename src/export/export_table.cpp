/*
 * Implements the in-memory table's worksheet cells, its HTML writer and its dialog entry point.
 * The HTML writer writes the head, a field-name row and an optional caption row. It then writes
 * one row per table row and reports each finished row to on_record.
 */
#include "export/export_table.h"

#include "export/data_to_excel_dialog.h"

#include <QFile>

bool ExportTableWorksheetSource::CellText(int column, std::string* text) {
  // Reading past the last row fails the cell, while a row shorter than the columns gives empty
  // cells instead.
  if (row_ >= table_.rows.size()) return false;
  const std::vector<db::Value>& row = table_.rows[row_];
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) {
    text->clear();
    return true;
  }
  const db::Value& v = row[column];
  *text = v.kind() == db::Value::Kind::Float ? GeneralNumberText(v.AsFloat(), decimal_point_) : v.AsString();
  return true;
}

ExportResult WriteHtmlTable(const QString& path, const ExportTable& table, const HtmlTableOptions& options) {
  ExportResult result;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    result.error = QStringLiteral("파일을 만들 수 없습니다: %1").arg(path);
    return result;
  }
  std::vector<std::string> names, captions;
  for (const ExportTable::Column& c : table.columns) {
    names.push_back(c.field_name);
    captions.push_back(c.caption);
  }
  // The chain stops writing at the first failed write, and the loop below then breaks before its
  // first row.
  bool ok = WriteHtmlHead(file, options.title) && WriteHtmlHeadingRow(file, names) &&
            (!options.include_title_row || WriteHtmlHeadingRow(file, captions));
  const auto total = static_cast<qint64>(table.rows.size());
  for (const std::vector<db::Value>& row : table.rows) {
    if (!ok) break;
    ok = WriteHtmlLine(file, "<tr>");
    for (std::size_t i = 0; ok && i < table.columns.size(); ++i) {
      const db::Value v = i < row.size() ? row[i] : db::Value();
      switch (v.kind()) {
        case db::Value::Kind::Integer: ok = WriteHtmlIntegerCell(file, v.AsInteger()); break;
        case db::Value::Kind::Float: ok = WriteHtmlFloatCell(file, static_cast<float>(v.AsFloat())); break;
        default: ok = WriteHtmlTextCell(file, v.AsString()); break;
      }
    }
    ok = ok && WriteHtmlLine(file, "</tr>");
    if (!ok) break;
    // Counted only after the row's closing tag, so records_written is the number of complete rows;
    // with 3 rows the callback sees 1/3, 2/3 and 3/3.
    ++result.records_written;
    if (options.on_record) options.on_record(result.records_written, total);
  }
  // The flush result counts too, so buffered output that cannot be written out still fails the
  // export.
  ok = ok && WriteHtmlEnd(file) && file.flush();
  if (!ok) result.error = QStringLiteral("파일에 쓸 수 없습니다: %1").arg(file.errorString());
  file.close();
  result.ok = ok;
  return result;
}

void ExportTableToExcel(const ExportTable& table, const QString& title, QWidget* parent) {
  TfrmDataToExcel dialog(parent);
  dialog.SetSource(&table);
  dialog.SetIncludeTitleRow(true);
  if (!title.isEmpty()) dialog.SetTitle(title);
  dialog.exec();
}
