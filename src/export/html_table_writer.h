#pragma once
// The export as an HTML table that spreadsheet programs open: a head declaring the Korean code
// page (CP949, as "ks_c_5601-1987"), a title row, a row of field names, optionally a row of column titles, then one row per
// record. Lines end with a line feed only; texts go in unescaped, as CP949 bytes.

#include "db/dataset.h"
#include "export/export_columns.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// The cell writers write exactly these bytes; each returns false when the device refused them.
bool WriteHtmlLine(QIODevice& out, std::string_view text);         // text, line feed
bool WriteHtmlTextCell(QIODevice& out, std::string_view text);     // <td>text</td>, line feed
bool WriteHtmlIntegerCell(QIODevice& out, std::int64_t value);     // <td align='Right'>-12</td>
bool WriteHtmlFloatCell(QIODevice& out, float value);              // <td align='Right'>3.500000</td>
bool WriteHtmlMemoCell(QIODevice& out, std::string_view text);     // <td>text</td>, line feed

struct HtmlTableOptions {
  std::string title;  // CP949; cut to 79 bytes at a character boundary
  bool include_memo = false;
  bool include_title_row = false;
  // After each record, with the records written and the record count.
  std::function<void(qint64 written, qint64 total)> on_record;
};

// Walks `data` from its first record to its end (leaving it there) and writes the table to
// `path`, replacing any file there. On a failure midway what was written stays in the file.
ExportResult WriteHtmlTable(const QString& path, db::DataSet& data, const std::vector<ExportColumn>& columns,
                            const HtmlTableOptions& options);
