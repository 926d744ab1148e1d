#pragma once
// The voice-activation cases both the rules and the recorder carrying them out are tested on:
// levels of blocks on a hand-driven clock, from the moment listening or a take began.

#include <cstdint>
#include <ostream>
#include <vector>

struct VoiceStep {
  std::uint32_t after_ms;  // clock advance before this block
  int level;
};

enum class VoiceExpect { kNothing, kTakeScheduled, kTakeStopped };

struct VoiceCase {
  const char* name;
  bool recording;  // the blocks arrive during a take (else while listening)
  float start_seconds;
  std::uint32_t clock_start;
  std::vector<VoiceStep> steps;
  VoiceExpect expect;
  std::uint32_t mark;  // where the loud or quiet stretch began, after the blocks
};

inline void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

// Defaults: start level 20, end level 7, start delay 0.1 s, end delay 7 s; blocks of about 186 ms.
inline const std::vector<VoiceCase> kVoiceCases = {
    {"level equal to the start level never starts", false, 0.1f, 1000, {{186, 20}, {186, 20}, {186, 20}, {186, 20}}, VoiceExpect::kNothing, 1744},
    {"a start-level block restarts the loud stretch", false, 0.7f, 1000, {{186, 40}, {186, 40}, {186, 20}, {186, 40}, {186, 40}, {186, 40}}, VoiceExpect::kNothing, 1558},
    {"start time 0: first loud block at once", false, 0.0f, 1000, {{0, 21}}, VoiceExpect::kTakeScheduled, 1000},
    {"default 0.1 s: first loud block of one block interval", false, 0.1f, 1000, {{186, 21}}, VoiceExpect::kTakeScheduled, 1000},
    {"loud for 99 ms of a 100 ms delay is not enough", false, 0.1f, 1000, {{99, 50}}, VoiceExpect::kNothing, 1000},
    {"0.7 s is 699 ms: 698 waits", false, 0.7f, 1000, {{698, 50}}, VoiceExpect::kNothing, 1000},
    {"0.7 s is 699 ms: 699 starts", false, 0.7f, 1000, {{699, 50}}, VoiceExpect::kTakeScheduled, 1000},
    {"quiet for exactly the end delay keeps the take", true, 0.1f, 1000, {{3500, 3}, {3500, 3}}, VoiceExpect::kNothing, 1000},
    {"quiet for 1 ms longer than the end delay ends it", true, 0.1f, 1000, {{3500, 3}, {3501, 3}}, VoiceExpect::kTakeStopped, 1000},
    {"a level equal to the end level restarts the quiet stretch", true, 0.1f, 1000, {{5000, 3}, {1000, 7}, {6500, 3}}, VoiceExpect::kNothing, 7000},
    {"a level equal to the end level, then 7001 ms quiet", true, 0.1f, 1000, {{5000, 3}, {1000, 7}, {7001, 3}}, VoiceExpect::kTakeStopped, 7000},
    {"loud stretch across the clock's wrap", false, 0.7f, 0xFFFFFE00u, {{400, 50}, {400, 50}}, VoiceExpect::kTakeScheduled, 0xFFFFFE00u},
    {"quiet stretch across the clock's wrap ends the take", true, 0.1f, 0xFFFFF000u, {{7001, 2}}, VoiceExpect::kTakeStopped, 0xFFFFF000u},
    {"quiet stretch across the wrap, not yet long enough", true, 0.1f, 0xFFFFF000u, {{6999, 2}}, VoiceExpect::kNothing, 0xFFFFF000u},
};
