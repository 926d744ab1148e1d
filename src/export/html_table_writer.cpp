/*
 * Writes a data set to an HTML file as a table, in a fixed order: the head with the title row, a
 * heading row of field names, an optional heading row of captions, one row per record, then the
 * end. Columns are filtered once into `exported`, and every later row walks that same list, so all
 * rows have the same cells. Each write's result feeds `ok`, and the first failure stops further
 * writing. A write failure, an exception thrown while reading the data set, or a failed flush
 * becomes a Korean message in the result.
 */
#include "export/html_table_writer.h"

#include <QFile>

#include <exception>

namespace {

// Memo (Blob) columns take part only when the options ask for memo contents; any column
// IsExportedColumn rejects is left out either way.
bool IsHtmlColumn(const ExportColumn& column, bool include_memo) {
  return IsExportedColumn(column) && (include_memo || column.type != db::Field::Type::Blob);
}

}  // namespace

ExportResult WriteHtmlTable(const QString& path, db::DataSet& data, const std::vector<ExportColumn>& columns,
                            const HtmlTableOptions& options) {
  ExportResult result;
  std::vector<const ExportColumn*> exported;
  for (const ExportColumn& column : columns)
    if (IsHtmlColumn(column, options.include_memo)) exported.push_back(&column);

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    result.error = QStringLiteral("파일을 만들 수 없습니다: %1").arg(path);
    return result;
  }
  // Called with false for the field-name row and true for the caption row, over the same exported
  // columns, so both rows line up with the record cells.
  auto heading_row = [&](bool captions) {
    std::vector<std::string> texts;
    for (const ExportColumn* column : exported) texts.push_back(captions ? column->caption : column->field_name);
    return WriteHtmlHeadingRow(file, texts);
  };

  bool ok = false;
  try {
    // The && chain stops at the first failure: if the head cannot be written, no heading row is
    // tried.
    ok = WriteHtmlHead(file, options.title) && heading_row(false) && (!options.include_title_row || heading_row(true));

    // RecordCount is read only when the head was written; this total is what on_record receives.
    const qint64 total = ok ? data.RecordCount() : 0;
    if (ok) data.First();
    while (ok && !data.Eof()) {
      ok = WriteHtmlLine(file, "<tr>");
      for (const ExportColumn* column : exported) {
        // Stops at the first cell that failed, so no more cells are written for this record.
        if (!ok) break;
        const db::Field& field = data.FieldAt(column->field_index);
        switch (column->type) {
          case db::Field::Type::Text: ok = WriteHtmlTextCell(file, field.AsString()); break;
          case db::Field::Type::Integer: ok = WriteHtmlIntegerCell(file, field.AsInteger()); break;
          case db::Field::Type::Float: ok = WriteHtmlFloatCell(file, static_cast<float>(field.AsFloat())); break;
          case db::Field::Type::Blob: ok = WriteHtmlMemoCell(file, field.AsString()); break;
        }
      }
      // A row whose cells failed gets no closing tag, and its partial bytes stay in the file.
      ok = ok && WriteHtmlLine(file, "</tr>");
      if (!ok) break;
      // Counts only records whose row was closed, so records_written equals the complete rows in
      // the file.
      ++result.records_written;
      if (options.on_record) options.on_record(result.records_written, total);
      data.Next();
    }
    ok = ok && WriteHtmlEnd(file);
    if (!ok) result.error = QStringLiteral("파일에 쓸 수 없습니다: %1").arg(file.errorString());
  } catch (const std::exception& e) {
    ok = false;
    result.error = QStringLiteral("자료를 읽을 수 없습니다: %1").arg(QString::fromLocal8Bit(e.what()));
  }
  // Runs after any failure as well; its message replaces the error only when nothing failed
  // before, so the first error is the one reported.
  if (!file.flush() && ok) {
    ok = false;
    result.error = QStringLiteral("파일에 쓸 수 없습니다: %1").arg(file.errorString());
  }
  file.close();
  result.ok = ok;
  return result;
}
