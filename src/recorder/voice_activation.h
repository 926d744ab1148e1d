#pragma once
// The rules of automatic recording, block by block: a take is due once the line has been louder
// than the start level for the start delay, and ends once it has been quieter than the end level
// for longer than the end delay; its file begins where the loud stretch began. A take whose file
// could not be made waits for the end of its call before the next one is tried, and a take that
// reaches the maximum length is split. Pure logic on the 32-bit millisecond clock of ms_clock.h:
// the recorder passes in the clock readings and what the devices are doing, and carries out the
// decisions (timers, devices, files).

#include "config/app_settings.h"
#include "recorder/ms_clock.h"

#include <cstdint>
#include <optional>

class VoiceActivation {
 public:
  enum class Decision { kNone, kStartTake, kEndTake };

  // What the devices are doing as a block is judged.
  struct Devices {
    bool playing = false;        // the output device is started: nothing is decided
    bool auto_on = false;        // the Auto box
    bool input_running = false;  // the input device is started and not paused
    bool input_paused = false;
    bool recording = false;      // a take has the line
  };

  // The stretches count from `now` until the first block.
  explicit VoiceActivation(std::uint32_t now) : level_mark_(now) {}

  // Block `seq` reached the recorder; a block judged next is this one.
  void Heard(long long seq) { last_seq_ = seq; }

  // The level of the block heard at `heard_at`, with the thresholds and delays of `settings`.
  // kStartTake: a take is due, with its head in TakeHead(). kEndTake: the quiet rule ends the take.
  Decision Check(int level, std::uint32_t heard_at, const Devices& devices, const AppSettings& settings);

  // When a block handed over `behind_ms` after it was heard counts from: never before the start of
  // the current stretch.
  std::uint32_t HeardAt(std::uint32_t now, long long behind_ms) const;

  // The transport changed (a device started, stopped, paused...): both stretches start again at
  // `now`, and blocks numbered below `next_block` (cut but not yet judged) begin no loud stretch.
  void TransportChanged(std::uint32_t now, long long next_block);
  // A stalled input delivers again: the stretch starts again at `now`.
  void InputResumed(std::uint32_t now) { level_mark_ = now; }
  // Listening (again) from block `first_block` on: a take's head never reaches back before it.
  void ListeningFrom(long long first_block) { session_first_seq_ = first_block; }

  // Where the due take's file begins: the kept sound from this block on.
  std::optional<long long> TakeHead() const { return take_head_; }
  // Gives the head to the take starting now; the next take gets one of its own.
  std::optional<long long> ClaimTakeHead();
  void DropTakeHead() { take_head_.reset(); }

  // A take's file could not be made: no take is due again until the line has been quiet for the
  // end delay, so the same call is not tried again and again.
  void TakeFileFailed() { await_call_end_ = true; }
  void StopAwaitingCallEnd() { await_call_end_ = false; }
  bool AwaitingCallEnd() const { return await_call_end_; }

  // A take's file began at `now`: its maximum length counts from then.
  void TakeBegan(std::uint32_t now);
  // The take's length counts from `now` (the next file of a split, or the next try after a failed one).
  void MeasureTakeFrom(std::uint32_t now) { take_from_ = now; }
  // Whether the take has reached `minutes` (0 or less: no maximum) at `now`.
  bool TakeAtMaximum(std::uint32_t now, std::int64_t minutes) const;

  // Where the current loud or quiet stretch began.
  std::uint32_t LevelMark() const { return level_mark_; }

 private:
  std::uint32_t level_mark_;
  long long last_seq_ = 0;           // the block being judged
  long long loud_from_seq_ = 1;      // first block of the current loud stretch
  long long session_first_seq_ = 1;  // first block since listening last began
  std::optional<long long> take_head_;
  bool await_call_end_ = false;
  std::uint32_t take_from_ = 0;
};
