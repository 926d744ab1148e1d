#pragma once
// Where the Recorder writes the call row of each take: inserted when the take starts, completed with
// the end time and the size of the audio when it ends. The main window's implementation inserts
// through the recent list's dataset; the headless recorder through a dataset of its own.

#include <QDateTime>
#include <QString>

class CallRowWriter {
 public:
  virtual ~CallRowWriter() = default;

  // False when no row can be added now (the recent list's dataset is closed): the take then gets
  // no row.
  virtual bool IsOpen() const = 0;

  // Inserts the row: a new record id from `when` and `row_counter`, direction "수신", start and end
  // time `when`, the file name. Returns the record id, or an empty text when the insert failed.
  virtual QString InsertTakeRow(const QDateTime& when, int row_counter, const QString& file_name) = 0;

  // Completes the row whose file is `file_name` with the end time and the audio size in bytes.
  // Failures are ignored by the caller (the row keeps its start values).
  virtual bool CompleteTakeRow(const QString& file_name, const QDateTime& end, long long size) = 0;
};
