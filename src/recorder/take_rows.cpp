#include "recorder/take_rows.h"

#include "config/phone_number.h"

#include <algorithm>
#include <utility>

namespace {
// A number read on the line as the status bar shows it: the stored layout, or why there is none.
QString ShownNumber(const std::string& number, CallerId::Absence absence) {
  if (number.empty()) return absence == CallerId::Absence::kPrivate ? QStringLiteral("표시 제한") : QStringLiteral("알 수 없음");
  return QString::fromLatin1(FormatPhoneNumber(std::string_view(number))).trimmed();
}
}  // namespace

TakeRows::TakeRows(const AppSettings* settings, QObject* parent) : QObject(parent), settings_(settings) {}

void TakeRows::ReadLineCallSettings() {
  line_calls_.SetCallerWindowMs(std::clamp<long long>(settings_->line_callerid_window, 0, 3600) * 1000);
  line_calls_.SetOutsidePrefix(settings_->line_outside_prefix.str());
}

void TakeRows::Begin(const QString& path, const QDateTime& start, std::uint32_t clock) {
  InsertRow(path, start, false);
  // A caller ID read before the take fills its row before an editor opens it.
  const long long now = LineMs(clock);
  line_calls_.TakeStarted(now);
  ApplyLineCalls(now);
  TellStarted(path);
}

void TakeRows::BeginNextFile(const QString& path, const QDateTime& start) {
  InsertRow(path, start, true);
  TellStarted(path);
}

void TakeRows::InsertRow(const QString& path, const QDateTime& start, bool same_call) {
  ++takes_this_run_;
  emit takesCountChanged(QStringLiteral("recordfiles : %1").arg(takes_this_run_));
  record_id_.clear();
  if (!same_call) caller_.reset();
  if (!rows_ || !rows_->IsOpen()) return;
  record_id_ = rows_->InsertTakeRow(start, path);
  if (same_call && caller_) rows_->SetLineCaller(record_id_, *caller_);
}

void TakeRows::TellStarted(const QString& path) {
  const QString id = record_id_;
  emit takeStarted(path, id);
  if (!id.isEmpty() && settings_->member_auto_edit) emit recordEditorRequested(id);
}

void TakeRows::CallEnded(std::uint32_t clock) {
  const long long now = LineMs(clock);
  line_calls_.TakeEnded(now, !record_id_.isEmpty());
  ApplyLineCalls(now);
}

void TakeRows::Complete(const QString& path, const QDateTime& start, const QDateTime& end, long long size) {
  if (rows_) rows_->CompleteTakeRow(record_id_, end, size);
  ended_record_id_ = std::exchange(record_id_, QString());
  emit takeEnded(path, start, end, size);
}

void TakeRows::ReadLineSignals(const BlockAnalysis& block, long long block_ms, std::uint32_t heard_at) {
  const long long now = LineMs(heard_at);
  for (const LineSignal& signal : block.line_signals) {
    line_calls_.Signal(signal, now);
    // A caller ID is shown as soon as it is read; a dialled number once it is complete (below).
    if (signal.kind == LineSignal::Kind::kCallerId)
      emit lineNumberRead(QStringLiteral("발신번호: ") + ShownNumber(signal.caller.number, signal.caller.absence));
  }
  // Speech is what the recorder hears as sound, mostly in the voice band (rings are not).
  const bool sound = block.level > settings_->sound_level_end_base;
  const bool voice = block.voice_share > 0.5 && sound;
  line_calls_.Block(voice, block_ms, now, sound);
  ApplyLineCalls(now);
}

void TakeRows::LineEnded() {
  line_calls_.Finish();
  ApplyLineCalls(line_ms_);
}

void TakeRows::ResetTakesThisRun() {
  takes_this_run_ = 0;
  emit takesCountChanged(QStringLiteral("recordfiles : 0"));
}

long long TakeRows::LineMs(std::uint32_t clock) {
  // The clock is 32 bits of milliseconds; the tracker wants a reading that never wraps.
  // Blocks handed over together are read at the moments they were heard, which may be before the
  // last reading: the reading never goes back.
  if (!line_clock_started_) {
    line_clock_started_ = true;
    line_clock_seen_ = clock;
  } else if (const auto step = static_cast<std::int32_t>(clock - line_clock_seen_); step > 0) {
    line_ms_ += step;
    line_clock_seen_ = clock;
  }
  return line_ms_;
}

void TakeRows::ApplyLineCalls(long long line_now) {
  for (const LineCallTracker::Action& action : line_calls_.TakeActions()) {
    const LineCallTracker::Caller& c = action.caller;
    LineCaller caller;
    caller.outgoing = c.outgoing;
    caller.telno = c.number.empty() ? std::string() : FormatPhoneNumber(std::string_view(c.number));
    switch (action.kind) {
      case LineCallTracker::Action::Kind::kTakeCaller:
        if (c.outgoing) emit lineNumberRead(QStringLiteral("착신번호: ") + ShownNumber(c.number, c.absence));
        caller_ = caller;
        FillRow(caller);
        break;
      case LineCallTracker::Action::Kind::kTakeMissed:
        // Decided as the take ends, before its row is completed (with a split, its last file's row).
        caller.missed = true;
        FillRow(caller);
        break;
      case LineCallTracker::Action::Kind::kEndedTakeMissed:
        // Only a take whose row was written is kept waiting (CallEnded), so its row has a name.
        caller.missed = true;
        if (rows_ && !ended_record_id_.isEmpty() && rows_->SetLineCaller(ended_record_id_, caller))
          emit takeRowFilled(ended_record_id_);
        break;
      case LineCallTracker::Action::Kind::kMissedCall: {
        caller.missed = true;
        if (!rows_ || !rows_->IsOpen()) break;
        const QDateTime when = now_().addMSecs(-(line_now - c.at_ms));
        rows_->InsertMissedCallRow(when, caller);
        break;
      }
    }
  }
}

void TakeRows::FillRow(const LineCaller& caller) {
  // An empty id is the open take's row still waiting to be written: the caller waits with it.
  if (rows_ && rows_->SetLineCaller(record_id_, caller) && !record_id_.isEmpty()) emit takeRowFilled(record_id_);
}
