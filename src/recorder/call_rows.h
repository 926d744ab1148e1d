#pragma once
// Where the Recorder writes the call row of each take: inserted when the take starts, completed with
// the end time and the size of the audio when it ends. The main window's implementation inserts
// through the recent list's dataset; the headless recorder through a dataset of its own.

#include <QDateTime>
#include <QString>

class CallRowWriter {
 public:
  virtual ~CallRowWriter() = default;

  // False when no row can be added now (nor kept for later): the take then gets no row.
  virtual bool IsOpen() const = 0;

  // Inserts the row: a new record id (time `when`, a sequence from the database), direction
  // "수신", start and end time `when`, the take file's name (without its folder). Returns the
  // record id, or an empty text when the row was not written now.
  virtual QString InsertTakeRow(const QDateTime& when, const QString& take_path) = 0;

  // Completes the take's row, named by the id InsertTakeRow returned for it (never by its file
  // name: other desks make the same names), with the end time and the audio size in bytes.
  // Failures are ignored by the caller (the row keeps its start values).
  virtual bool CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) = 0;
};
