#pragma once
// Where the Recorder writes the call row of each take: inserted when the take starts, completed with
// the end time and the size of the audio when it ends. The recorder's port: it links no database.
// Both programs give it the writer of src/callrows (QueuedCallRows).

#include "config/call_states.h"

#include <QDateTime>
#include <QString>

#include <string>

// What the line told about a call (caller ID or dialled digits), for its row.
struct LineCaller {
  bool outgoing = false;  // "발신"; otherwise "수신"
  std::string telno;      // as stored (FormatPhoneNumber), ASCII; empty when the number was withheld
  bool missed = false;    // nobody answered: the row's state becomes kMissedCallState
};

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

  // Fills the take's row with what the line told: direction, TELNO, the missed state, and the
  // customer found by the number (name, office, group). `record_id` as InsertTakeRow returned it;
  // empty for the open take whose row is still waiting to be written. False when nothing was
  // written now (the change may be kept to be written later).
  virtual bool SetLineCaller(const QString& record_id, const LineCaller& caller) {
    (void)record_id;
    (void)caller;
    return false;
  }

  // Adds the row of a call that no take holds (nobody answered and the rings did not start one):
  // a new record id, start and end `when`, no file, filled as SetLineCaller does. Returns the
  // record id, or an empty text when the row was not written now.
  virtual QString InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) {
    (void)when;
    (void)caller;
    return {};
  }
};
