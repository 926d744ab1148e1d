#pragma once
// What a take does to its call row: a row inserted when the take's file exists (the next file of
// a call split at the maximum length gets a row of its own, with the same caller), completed with
// the end time and the size when it ends, and filled with what the line told about the call
// (caller ID or dialled digits, nobody answering); a call that no take holds gets a missed-call
// row. The rows go through a CallRowWriter, which keeps them in its journal while the database is
// away. User-interface thread only.

#include "config/app_settings.h"
#include "recorder/call_rows.h"
#include "recorder/capture_chain.h"
#include "recorder/line_call_tracker.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TakeRows : public QObject {
  Q_OBJECT

 public:
  // `settings` is read afresh at every use and must outlive this.
  explicit TakeRows(const AppSettings* settings, QObject* parent = nullptr);

  void SetWriter(CallRowWriter* rows) { rows_ = rows; }
  void SetWallClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  // Takes in how long before a take a caller ID still belongs to it (`line_callerid_window`) and
  // the outside-line prefix (`line_outside_prefix`).
  void ReadLineCallSettings();

  // The take's file `path`, begun at `start`, exists: the take is counted and gets its row.
  // `clock`: the recorder's millisecond clock now, on which the line's signals are timed.
  void Begin(const QString& path, const QDateTime& start, std::uint32_t clock);
  // The next file of a call split at the maximum length: counted, with a row of its own that
  // gets the call's caller.
  void BeginNextFile(const QString& path, const QDateTime& start);
  // The call of the open take is over (before Complete): whether anybody answered goes to its row.
  void CallEnded(std::uint32_t clock);
  // The take's file is complete: its row gets the end time and the size of its audio.
  void Complete(const QString& path, const QDateTime& start, const QDateTime& end, long long size);

  // Caller ID and dialled digits of a block `block_ms` long, heard at `heard_at` on the clock, and
  // what they make of the takes' rows.
  void ReadLineSignals(const BlockAnalysis& block, long long block_ms, std::uint32_t heard_at);

  // The line is no longer listened to (the program ends): a call still waiting to be answered
  // was missed.
  void LineEnded();

  int TakesThisRun() const { return takes_this_run_; }
  void ResetTakesThisRun();
  // The open take's row as its writer named it; empty without one (or while it waits to be written).
  const QString& RecordId() const { return record_id_; }

 signals:
  void takesCountChanged(const QString& text);  // "recordfiles : %d"
  void takeStarted(const QString& path, const QString& record_id);
  void takeEnded(const QString& path, const QDateTime& start, const QDateTime& end, long long data_size);
  void recordEditorRequested(const QString& record_id);
  // The last number read on the line, for the status bar ("발신번호: 010)1234-5678").
  void lineNumberRead(const QString& text);
  // The row `record_id` was filled with what the line told (caller, direction, missed state).
  void takeRowFilled(const QString& record_id);

 private:
  void InsertRow(const QString& path, const QDateTime& start, bool same_call);
  void TellStarted(const QString& path);
  // The clock's reading as milliseconds that never wrap and never go back.
  long long LineMs(std::uint32_t clock);
  // Applies what the tracker decided, `line_now` being LineMs() now.
  void ApplyLineCalls(long long line_now);
  void FillRow(const LineCaller& caller);

  const AppSettings* settings_;
  CallRowWriter* rows_ = nullptr;
  std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
  int takes_this_run_ = 0;
  QString record_id_;
  QString ended_record_id_;  // the row of the take that ended last
  std::optional<LineCaller> caller_;  // what the line told about the call being recorded
  LineCallTracker line_calls_;
  long long line_ms_ = 0;
  std::uint32_t line_clock_seen_ = 0;  // the clock reading line_ms_ was last advanced to
  bool line_clock_started_ = false;
};
