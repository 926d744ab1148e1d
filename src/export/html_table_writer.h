#pragma once
// The export as an HTML table that spreadsheet programs open: a head declaring the Korean code
// page (CP949, as "ks_c_5601-1987"), a title row, a row of field names, optionally a row of column titles, then one row per
// record, written with the pieces of html_cells.h.

#include "db/dataset.h"
#include "export/export_columns.h"
#include "export/html_cells.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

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
