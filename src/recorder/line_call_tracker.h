#pragma once
// Decides which call each take is, from the signals read on the line and the takes as they start
// and end: a caller ID shortly before a take, or in its first seconds, makes it an incoming call
// from that number; the first run of dialled digits at its start an outgoing call to that number
// (digits later in the call, or after speech, are menu choices or a transfer, not the number). A
// caller ID that no take follows, or whose take holds no speech after it (only rings), is a missed
// call; so is one followed by the user dialling out (a call back), and one read during a take that
// no later take takes up (a call waiting). A take of rings alone that ends is not yet a missed
// call: while it goes on ringing, or within the window, the next take is the same call answered.
// Times are milliseconds on any steady clock. No Qt; the Recorder applies the actions to the call
// rows.

#include "recorder/line_signal_reader.h"

#include <optional>
#include <string>
#include <vector>

class LineCallTracker {
 public:
  struct Options {
    long long caller_window_ms = 30000;  // a caller ID this long before a take belongs to it
    long long take_head_ms = 15000;      // a caller ID or the first dialled digit this far into a take
    long long digit_gap_ms = 4000;       // a pause this long ends a dialled number
    long long answer_voice_ms = 1500;    // this much speech after the caller ID: somebody answered
    long long dial_tone_ms = 4000;       // digits after this much sound in a take follow speech
    long long same_call_ms = 5000;       // the same caller ID again within this is the same call
    long long ring_pause_ms = 6000;      // rings this close together are one call still ringing
    std::size_t min_digits = 3;          // shorter runs of digits are not a number
    std::string outside_prefix;          // dialled for an outside line before the number; left off
  };
  struct Caller {
    bool outgoing = false;
    std::string number;  // digits, empty with an absence reason
    CallerId::Absence absence = CallerId::Absence::kNone;
    long long at_ms = 0;  // when it was read
    // Its take (rings alone) has ended: missing it marks that take's row, not a new one...
    bool ended_take = false;
    // ...or that row says so already (it could not have been marked later).
    bool missed_already = false;
  };
  struct Action {
    enum class Kind {
      kTakeCaller,  // the open take is this call
      kTakeMissed,  // the take that just ended was not answered
      kMissedCall,  // a call without a take, not answered
      kEndedTakeMissed,  // the call of the take that ended last was not answered after all
    };
    Kind kind;
    Caller caller;
  };

  LineCallTracker() = default;
  explicit LineCallTracker(const Options& options) : options_(options) {}
  void SetCallerWindowMs(long long ms) { options_.caller_window_ms = ms; }
  // Only digits count; anything else in `prefix` is left out.
  void SetOutsidePrefix(const std::string& prefix);

  void Signal(const LineSignal& signal, long long now);
  // One block of line: whether it held speech, or sound outside the voice band (a ring), and how
  // long it was.
  void Block(bool voice, long long block_ms, long long now, bool ring = false);
  void TakeStarted(long long now);
  // `row_known`: the take's row can still be named once it is complete (it was written, not kept
  // for later); otherwise a take of rings alone is missed at once, as nothing could mark it later.
  void TakeEnded(long long now, bool row_known = true);

  // The line is no longer listened to: a caller still waiting for a take was missed.
  void Finish();

  // What became known since the last call, in order.
  std::vector<Action> TakeActions();

 private:
  void CloseRun();
  void AttachToTake(const Caller& caller);
  // Somebody dialled out after a caller ID nobody answered: that call was missed.
  void CalledOutAfter(const Caller& unanswered, const Caller& dialled);
  // The pending caller is still this call: within the window, or still ringing.
  bool PendingAlive(long long now) const;
  void MissPending();
  void Missed(const Caller& caller);

  Options options_;
  std::vector<Action> actions_;
  std::optional<Caller> pending_caller_;   // caller ID read while no take was open
  std::optional<Caller> pending_dialled_;  // a number dialled while no take was open
  bool take_open_ = false;
  long long last_ring_ms_ = -1;
  long long take_start_ = 0;
  std::optional<Caller> take_caller_;
  std::optional<Caller> waiting_caller_;  // a caller ID read later in the take (a call waiting)
  long long take_voice_ms_ = 0;  // speech in the take since its caller ID
  long long take_sound_ms_ = 0;  // sound in the voice band in the take (dial tone or speech)
  bool take_number_done_ = false;  // the take's first run of digits is over
  std::string run_;                // digits being dialled
  long long run_last_ms_ = 0;
  long long run_voice_ms_ = 0;  // the take's speech when the run began
};
