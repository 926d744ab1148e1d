#pragma once
// The columns of a list that go into an export file, and the pacing of its progress display.

#include "db/dataset.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// One column of the exported list, in the list's order. Texts are CP949 bytes.
struct ExportColumn {
  std::string field_name;  // empty for a column bound to no field
  std::string caption;     // the heading the list shows
  int field_index = -1;    // in the dataset
  db::Field::Type type = db::Field::Type::Text;
  bool calculated = false;
};

// A column takes part unless it names no field, or its field is calculated and holds neither
// text nor a number. (Memo columns are subject to the memo option too in the HTML table.)
bool IsExportedColumn(const ExportColumn& column);

// The column of `field_name` in `data`, with its caption; the display label (or name) when
// `caption` is empty. For callers and tests that have no grid.
ExportColumn ColumnOfField(db::DataSet& data, const std::string& field_name, const QString& caption = {});

struct ExportResult {
  bool ok = false;
  QString error;  // Korean, for the user; empty when ok
  qint64 records_written = 0;
};

// Shows progress after a record at most once per interval, and always for the last record, so
// that a long export keeps its window alive without paying for a repaint on every record.
class ProgressPacer {
 public:
  using Show = std::function<void(qint64 written, qint64 total)>;
  explicit ProgressPacer(Show show, int interval_ms = 30) : show_(std::move(show)), interval_ms_(interval_ms) {
    timer_.start();
  }
  void Record(qint64 written, qint64 total) {
    if (!show_) return;
    if (written < total && timer_.elapsed() < interval_ms_) return;
    show_(written, total);
    timer_.restart();
  }

 private:
  Show show_;
  int interval_ms_;
  QElapsedTimer timer_;
};
