#include "recorder/line_call_tracker.h"

#include <algorithm>

namespace {

// The number dialled is the caller's: the same digits, or one ending in the other (an area code or
// an outside-line prefix added or left out), at least a subscriber number long.
bool SameNumber(const std::string& dialled, const std::string& caller) {
  if (dialled.empty() || caller.empty()) return false;
  const std::string& longer = dialled.size() >= caller.size() ? dialled : caller;
  const std::string& shorter = dialled.size() >= caller.size() ? caller : dialled;
  return shorter.size() >= 7 && longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

}  // namespace

void LineCallTracker::AttachToTake(const Caller& caller) {
  take_caller_ = caller;
  take_voice_ms_ = 0;
  actions_.push_back({Action::Kind::kTakeCaller, caller});
}

void LineCallTracker::Missed(const Caller& caller) {
  if (caller.missed_already) return;
  actions_.push_back({caller.ended_take ? Action::Kind::kEndedTakeMissed : Action::Kind::kMissedCall, caller});
}

void LineCallTracker::MissPending() {
  if (!pending_caller_) return;
  Missed(*pending_caller_);
  pending_caller_.reset();
}

bool LineCallTracker::PendingAlive(long long now) const {
  if (!pending_caller_) return false;
  if (now - pending_caller_->at_ms <= options_.caller_window_ms) return true;
  return last_ring_ms_ >= pending_caller_->at_ms && now - last_ring_ms_ <= options_.ring_pause_ms;
}

void LineCallTracker::Finish() {
  if (take_open_) return;
  MissPending();
}

void LineCallTracker::CalledOutAfter(const Caller& unanswered, const Caller& dialled) {
  Missed(unanswered);
  take_number_done_ = true;
  AttachToTake(dialled);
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
      if (!take_caller_ && now - take_start_ <= options_.take_head_ms) {
        AttachToTake(c);
      } else if (!take_caller_ || take_caller_->number != c.number || now - take_caller_->at_ms > options_.same_call_ms) {
        // Later in a call: a second call waiting. The take stays the first call's; the waiting
        // one is taken up by the next take, or is a missed call.
        if (waiting_caller_) actions_.push_back({Action::Kind::kMissedCall, *waiting_caller_});
        waiting_caller_ = c;
      }
      return;
    }
    if (pending_caller_) {
      const bool same = pending_caller_->number == c.number && pending_caller_->absence == c.absence;
      // The same number again after a while is its next call: the first one was not answered.
      if (same && now - pending_caller_->at_ms <= options_.same_call_ms) return;
      MissPending();
    }
    pending_caller_ = c;
    pending_dialled_.reset();
    return;
  }
  if (take_open_) {
    if (take_number_done_) return;
    // An incoming call's take still hears digits dialled at once: they may be a call back.
    if (take_caller_ && (take_caller_->outgoing || take_voice_ms_ > options_.dial_tone_ms)) return;
  }
  if (!run_.empty() && now - run_last_ms_ > options_.digit_gap_ms) CloseRun();
  if (run_.empty() && take_open_ &&
      (take_number_done_ || now - take_start_ > options_.take_head_ms || take_sound_ms_ > options_.dial_tone_ms))
    return;
  if (run_.empty()) run_voice_ms_ = take_voice_ms_;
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
  // A PBX's outside-line prefix before a whole number (not a short extension number after it).
  const std::string& prefix = options_.outside_prefix;
  if (!prefix.empty() && digits.size() >= prefix.size() + 7 && digits.compare(0, prefix.size(), prefix) == 0)
    digits.erase(0, prefix.size());
  if (!number || digits.size() < options_.min_digits) return;
  Caller c;
  c.outgoing = true;
  c.number = digits;
  c.at_ms = at;
  if (take_open_) {
    if (take_caller_ && !take_caller_->outgoing) {
      // The user called back the caller nobody answered (or dialled before any sound at all).
      if (SameNumber(c.number, take_caller_->number) || run_voice_ms_ == 0) CalledOutAfter(*take_caller_, c);
      return;
    }
    take_number_done_ = true;
    if (!take_caller_) AttachToTake(c);
  } else {
    pending_dialled_ = c;
  }
}

void LineCallTracker::Block(bool voice, long long block_ms, long long now, bool ring) {
  if (!run_.empty() && now - run_last_ms_ > options_.digit_gap_ms) CloseRun();
  if (ring && !voice) last_ring_ms_ = now;
  if (take_open_ && voice) take_sound_ms_ += block_ms;
  if (take_open_ && take_caller_ && !take_caller_->outgoing && voice) take_voice_ms_ += block_ms;
  if (!take_open_ && pending_caller_ && !PendingAlive(now)) MissPending();
  if (!take_open_ && pending_dialled_ && now - pending_dialled_->at_ms > options_.caller_window_ms) {
    pending_dialled_.reset();
  }
}

void LineCallTracker::TakeStarted(long long now) {
  take_open_ = true;
  take_start_ = now;
  take_caller_.reset();
  take_voice_ms_ = 0;
  take_sound_ms_ = 0;
  take_number_done_ = false;
  const bool dialled = pending_dialled_ && now - pending_dialled_->at_ms <= options_.caller_window_ms;
  if (pending_caller_ && !PendingAlive(now)) {
    Missed(*pending_caller_);
    if (dialled) {
      take_number_done_ = true;
      AttachToTake(*pending_dialled_);
    }
  } else if (pending_caller_ && dialled && pending_dialled_->at_ms > pending_caller_->at_ms) {
    // Dialled after the caller ID: the user called out, and that call was not answered.
    CalledOutAfter(*pending_caller_, *pending_dialled_);
  } else if (pending_caller_) {
    // A call whose take of rings ended is answered now: it is this take's, and was not missed.
    Caller caller = *pending_caller_;
    caller.ended_take = false;
    caller.missed_already = false;
    AttachToTake(caller);
  } else if (dialled) {
    take_number_done_ = true;
    AttachToTake(*pending_dialled_);
  }
  pending_caller_.reset();
  pending_dialled_.reset();
}

void LineCallTracker::TakeEnded(long long, bool row_known) {
  if (!take_open_) return;
  if (!run_.empty()) CloseRun();
  const bool unanswered = take_caller_ && !take_caller_->outgoing && take_voice_ms_ < options_.answer_voice_ms;
  std::optional<Caller> ringing;
  if (unanswered && !waiting_caller_) {
    // Rings alone so far: the phone may still be answered (the next take), or it was missed.
    ringing = take_caller_;
    ringing->ended_take = true;
    ringing->missed_already = !row_known;
  }
  if (unanswered && (waiting_caller_ || !row_known)) actions_.push_back({Action::Kind::kTakeMissed, *take_caller_});
  take_open_ = false;
  take_caller_.reset();
  // A call that waited during the take: the next take is it, or it was missed (after its window).
  if (waiting_caller_) {
    pending_caller_ = waiting_caller_;
    waiting_caller_.reset();
  } else if (ringing) {
    pending_caller_ = ringing;
  }
}

void LineCallTracker::SetOutsidePrefix(const std::string& prefix) {
  options_.outside_prefix.clear();
  for (char c : prefix)
    if (c >= '0' && c <= '9') options_.outside_prefix += c;
}

std::vector<LineCallTracker::Action> LineCallTracker::TakeActions() {
  std::vector<Action> out;
  out.swap(actions_);
  return out;
}
