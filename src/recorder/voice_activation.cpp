#include "recorder/voice_activation.h"

#include <algorithm>

VoiceActivation::Decision VoiceActivation::Check(int level, std::uint32_t heard_at, const Devices& devices,
                                                 const AppSettings& s) {
  // Playback and capture never run together; while it plays, the stretches are left as they are.
  if (devices.playing || !devices.auto_on) return Decision::kNone;
  if (devices.input_running) {
    if (devices.recording) {
      // Quiet: below the end level, for longer than the end delay.
      if (level < s.sound_level_end_base) {
        if (heard_at - level_mark_ > DelayMs(s.sound_level_endtimes)) return Decision::kEndTake;
      } else {
        level_mark_ = heard_at;
      }
    } else if (await_call_end_) {
      // The call whose file failed is still on: its end is waited for like a take's.
      loud_from_seq_ = last_seq_ + 1;
      if (level >= s.sound_level_end_base) {
        level_mark_ = heard_at;
      } else if (heard_at - level_mark_ > DelayMs(s.sound_level_endtimes)) {
        await_call_end_ = false;
        level_mark_ = heard_at;
      }
    } else if (level > s.sound_level_base) {
      // Loud: above the start level, for at least the start delay.
      if (heard_at - level_mark_ >= DelayMs(s.sound_level_starttimes)) {
        // One block of margin: the first word may begin inside the last block still counted quiet.
        take_head_ = std::max({1LL, session_first_seq_, loud_from_seq_ - 1});
        return Decision::kStartTake;
      }
    } else {
      level_mark_ = heard_at;
      loud_from_seq_ = last_seq_ + 1;
    }
  } else if (devices.input_paused) {
    level_mark_ = heard_at;
  }
  return Decision::kNone;
}

std::uint32_t VoiceActivation::HeardAt(std::uint32_t now, long long behind_ms) const {
  const std::uint32_t since_mark = now - level_mark_;
  return now - static_cast<std::uint32_t>(std::min<long long>(behind_ms, since_mark));
}

void VoiceActivation::TransportChanged(std::uint32_t now, long long next_block) {
  level_mark_ = now;
  loud_from_seq_ = std::max(last_seq_ + 1, next_block);
}

std::optional<long long> VoiceActivation::ClaimTakeHead() {
  const std::optional<long long> head = take_head_;
  take_head_.reset();
  return head;
}

void VoiceActivation::TakeBegan(std::uint32_t now) {
  await_call_end_ = false;
  take_from_ = now;
}

bool VoiceActivation::TakeAtMaximum(std::uint32_t now, std::int64_t minutes) const {
  if (minutes <= 0) return false;
  return static_cast<std::int64_t>(now - take_from_) >= minutes * 60000;
}
