#include "recorder/line_call_tracker.h"

#include <algorithm>

void LineCallTracker::AttachToTake(const Caller& caller) {
  take_caller_ = caller;
  take_voice_ms_ = 0;
  actions_.push_back({Action::Kind::kTakeCaller, caller});
}

void LineCallTracker::Signal(const LineSignal& signal, long long now) {
  if (signal.kind == LineSignal::Kind::kCallerId) {
    // The digits of a DTMF caller ID were on their way into the run: they were never dialled.
    run_.clear();
    Caller c;
    c.number = signal.caller.number;
    c.absence = signal.caller.absence;
    c.at_ms = now;
    if (take_open_) {
      if (!take_caller_ && now - take_start_ <= options_.take_head_ms) AttachToTake(c);
      // Later in a call: a second call waiting; the take stays the first call's.
      return;
    }
    if (pending_caller_ && (pending_caller_->number != c.number || pending_caller_->absence != c.absence)) {
      actions_.push_back({Action::Kind::kMissedCall, *pending_caller_});
    }
    pending_caller_ = c;
    pending_dialled_.reset();
    return;
  }
  if (take_open_ && (take_caller_ || take_number_done_)) return;
  if (!run_.empty() && now - run_last_ms_ > options_.digit_gap_ms) CloseRun();
  if (run_.empty() && take_open_ && (take_number_done_ || now - take_start_ > options_.take_head_ms)) return;
  run_ += signal.digit;
  run_last_ms_ = now;
}

void LineCallTracker::CloseRun() {
  std::string digits;
  bool number = true;
  for (char c : run_) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != '*' && c != '#') {
      number = false;  // A-D: a caller ID or a signalling code, never dialled by a phone
    }
  }
  const long long at = run_last_ms_;
  run_.clear();
  if (!number || digits.size() < options_.min_digits) return;
  Caller c;
  c.outgoing = true;
  c.number = digits;
  c.at_ms = at;
  if (take_open_) {
    take_number_done_ = true;
    if (!take_caller_) AttachToTake(c);
  } else {
    pending_dialled_ = c;
  }
}

void LineCallTracker::Block(bool voice, long long block_ms, long long now) {
  if (!run_.empty() && now - run_last_ms_ > options_.digit_gap_ms) CloseRun();
  if (take_open_ && take_caller_ && !take_caller_->outgoing && voice) take_voice_ms_ += block_ms;
  if (!take_open_ && pending_caller_ && now - pending_caller_->at_ms > options_.caller_window_ms) {
    actions_.push_back({Action::Kind::kMissedCall, *pending_caller_});
    pending_caller_.reset();
  }
  if (!take_open_ && pending_dialled_ && now - pending_dialled_->at_ms > options_.caller_window_ms) {
    pending_dialled_.reset();
  }
}

void LineCallTracker::TakeStarted(long long now) {
  take_open_ = true;
  take_start_ = now;
  take_caller_.reset();
  take_voice_ms_ = 0;
  take_number_done_ = false;
  if (pending_caller_ && now - pending_caller_->at_ms > options_.caller_window_ms) {
    actions_.push_back({Action::Kind::kMissedCall, *pending_caller_});
  } else if (pending_caller_) {
    AttachToTake(*pending_caller_);
  } else if (pending_dialled_ && now - pending_dialled_->at_ms <= options_.caller_window_ms) {
    take_number_done_ = true;
    AttachToTake(*pending_dialled_);
  }
  pending_caller_.reset();
  pending_dialled_.reset();
}

void LineCallTracker::TakeEnded(long long) {
  if (!take_open_) return;
  if (!run_.empty()) CloseRun();
  if (take_caller_ && !take_caller_->outgoing && take_voice_ms_ < options_.answer_voice_ms) {
    actions_.push_back({Action::Kind::kTakeMissed, *take_caller_});
  }
  take_open_ = false;
  take_caller_.reset();
}

std::vector<LineCallTracker::Action> LineCallTracker::TakeActions() {
  std::vector<Action> out;
  out.swap(actions_);
  return out;
}
