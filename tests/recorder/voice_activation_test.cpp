// The rules of automatic recording on their own, with the clock readings passed in.

#include "config/app_settings.h"
#include "recorder/ms_clock.h"
#include "recorder/voice_activation.h"
#include "voice_activation_cases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using Decision = VoiceActivation::Decision;
using Devices = VoiceActivation::Devices;

// Maps a case's expected outcome to the decision Check must return on the last block; kNothing
// leaves the switch and falls through to kNone.
Decision Expected(VoiceExpect e) {
  switch (e) {
    case VoiceExpect::kTakeScheduled:
      return Decision::kStartTake;
    case VoiceExpect::kTakeStopped:
      return Decision::kEndTake;
    case VoiceExpect::kNothing:
      break;
  }
  return Decision::kNone;
}

// Judges the steps from `clock_start` on; every block but the last must decide nothing.
Decision JudgeSteps(VoiceActivation& v, const Devices& devices, const AppSettings& settings, std::uint32_t clock_start,
             const std::vector<VoiceStep>& steps, const char* name) {
  // The clock is cumulative: each step's after_ms is added before its block, in unsigned 32-bit
  // arithmetic that wraps. For example, 0xFFFFFE00 + 400 gives 0xFFFFFF90, and adding 400 again
  // gives 0x120, which is 800 ms after the start.
  std::uint32_t now = clock_start;
  Decision last = Decision::kNone;
  // Blocks are numbered from 1, and each block is announced with Heard before Check judges its
  // level, the same order the head tests use.
  long long seq = 1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    now += steps[i].after_ms;
    v.Heard(seq++);
    last = v.Check(steps[i].level, now, devices, settings);
    // Only the final block may decide. Every earlier block must return kNone, and a failure names
    // the case and the block index.
    if (i + 1 < steps.size()) {
      EXPECT_EQ(last, Decision::kNone) << name << ", block " << i;
    }
  }
  return last;
}

class VoiceActivationRules : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(VoiceActivationRules, Decide) {
  const VoiceCase& c = GetParam();
  AppSettings settings = DefaultAppSettings();
  // Only the start delay changes per case; the start level, end level and end delay keep their
  // defaults of 20, 7 and 7 s.
  settings.sound_level_starttimes = c.start_seconds;
  VoiceActivation v(0);
  // TransportChanged puts the level mark at clock_start, and the assertion below checks this
  // before any block arrives.
  v.TransportChanged(c.clock_start, 1);  // listening or the take began
  ASSERT_EQ(v.LevelMark(), c.clock_start);
  Devices devices;
  // Auto on and a running input make the rules apply. The recording flag picks which rule is
  // tested: the loud rule while listening, or the quiet rule during a take.
  devices.auto_on = true;
  devices.input_running = true;
  devices.recording = c.recording;
  // In "0.7 s is 699 ms: 699 starts", one level-50 block arrives at 1699. It is above 20, and 699
  // ms have passed since the mark at 1000, which reaches DelayMs(0.7f) = 699, so the result is
  // kStartTake.
  EXPECT_EQ(JudgeSteps(v, devices, settings, c.clock_start, c.steps, c.name), Expected(c.expect)) << c.name;
  // In "a start-level block restarts the loud stretch", the level-20 block at 1558 is not above
  // 20, so the mark moves to 1558. The loud block at 2116 is then only 558 ms past it, under 699
  // ms, so nothing is decided.
  EXPECT_EQ(v.LevelMark(), c.mark) << c.name;
  // A take head is expected only when a take was scheduled.
  EXPECT_EQ(v.TakeHead().has_value(), c.expect == VoiceExpect::kTakeScheduled) << c.name;
}

// Case names contain spaces and punctuation, which gtest does not accept in test names, so each
// case is named "case" plus its index.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceActivationRules, ::testing::ValuesIn(kVoiceCases),
                         [](const ::testing::TestParamInfo<VoiceCase>& p) { return "case" + std::to_string(p.index); });

// What the devices are doing, and a take whose file failed, from a start at clock 1000.
struct DevicesCase {
  const char* name;
  Devices devices;
  // When true, TakeFileFailed is called before the blocks are judged.
  bool awaiting_call_end;
  std::vector<VoiceStep> steps;
  Decision expect;
  std::uint32_t mark;
};

void PrintTo(const DevicesCase& c, std::ostream* os) { *os << c.name; }

// The base state while listening: Auto on and input running, with every other flag left at
// Devices' defaults.
Devices Listening() {
  Devices d;
  d.auto_on = true;
  d.input_running = true;
  return d;
}
// Returns a copy with one bool member set through a pointer to member, so calls can be nested to
// change several flags.
Devices With(Devices d, bool Devices::*flag, bool value) {
  d.*flag = value;
  return d;
}

// In the last case, the quiet block at 8187 comes 7001 ms after the loud block at 1186, which is
// more than the 7 s end delay. The mark is expected at 8187, and the loud block at 8373 is 186 ms
// past it, over the 100 ms start delay, so a take starts.
const std::vector<DevicesCase> kDevicesCases = {
    {"playback running: nothing is decided and the stretch is left as it is", With(Listening(), &Devices::playing, true),
     false, {{5000, 200}}, Decision::kNone, 1000},
    {"playback running during a take: the quiet rule waits too", With(With(Listening(), &Devices::playing, true), &Devices::recording, true),
     false, {{8000, 0}}, Decision::kNone, 1000},
    {"Auto off: neither quiet nor loud blocks decide or move the stretch", With(Listening(), &Devices::auto_on, false),
     false, {{5000, 3}, {0, 200}}, Decision::kNone, 1000},
    {"a paused input restarts the stretch", With(With(Listening(), &Devices::input_running, false), &Devices::input_paused, true),
     false, {{500, 200}}, Decision::kNone, 1500},
    {"a stopped input decides nothing", With(Listening(), &Devices::input_running, false), false, {{5000, 200}},
     Decision::kNone, 1000},
    {"after a failed file the call's loud line starts no take", Listening(), true, {{186, 60}, {186, 60}, {186, 0}, {186, 60}},
     Decision::kNone, 1744},
    {"after a failed file, quiet for exactly the end delay still waits", Listening(), true, {{186, 60}, {7000, 0}, {186, 60}},
     Decision::kNone, 8372},
    {"after a failed file, the end of the call lets the next loud stretch start a take", Listening(), true,
     {{186, 60}, {7001, 0}, {186, 60}}, Decision::kStartTake, 8187},
};

class VoiceActivationDevices : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(VoiceActivationDevices, Decide) {
  const DevicesCase& c = GetParam();
  const AppSettings settings = DefaultAppSettings();
  VoiceActivation v(0);
  v.TransportChanged(1000, 1);
  // After a failed file, the object is expected to stay awaiting the call's end only if no
  // decision was made.
  if (c.awaiting_call_end) v.TakeFileFailed();
  EXPECT_EQ(JudgeSteps(v, c.devices, settings, 1000, c.steps, c.name), c.expect) << c.name;
  EXPECT_EQ(v.LevelMark(), c.mark) << c.name;
  EXPECT_EQ(v.AwaitingCallEnd(), c.awaiting_call_end && c.expect == Decision::kNone) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceActivationDevices, ::testing::ValuesIn(kDevicesCases),
                         [](const ::testing::TestParamInfo<DevicesCase>& p) { return "case" + std::to_string(p.index); });

// The take's file begins one block before the loud stretch, never before listening began, and
// never in blocks cut before the transport last changed.
TEST(VoiceActivationHead, ReachesBackOneBlockButNotBeforeListeningOrTheLastChange) {
  AppSettings settings = DefaultAppSettings();
  // With a start delay of 0, the first loud block decides at once.
  settings.sound_level_starttimes = 0;
  const Devices devices = Listening();

  VoiceActivation v(0);
  v.ListeningFrom(5);
  v.TransportChanged(1000, 5);
  v.Heard(5);
  EXPECT_EQ(v.Check(0, 1186, devices, settings), Decision::kNone);
  v.Heard(6);
  EXPECT_EQ(v.Check(0, 1372, devices, settings), Decision::kNone);
  v.Heard(7);
  // Block 7 is the first loud one, and the head is expected one block earlier, at 6.
  ASSERT_EQ(v.Check(60, 1558, devices, settings), Decision::kStartTake);
  // ClaimTakeHead hands the head over and leaves none behind.
  EXPECT_EQ(v.ClaimTakeHead(), std::optional<long long>(6));
  EXPECT_FALSE(v.TakeHead().has_value()) << "the next take gets a head of its own";

  VoiceActivation first(0);
  first.ListeningFrom(10);
  first.TransportChanged(1000, 10);
  first.Heard(10);
  // The first loud block is 10, the block listening began from, so the head stays at 10 rather
  // than reaching back to 9.
  ASSERT_EQ(first.Check(60, 1000, devices, settings), Decision::kStartTake);
  EXPECT_EQ(first.TakeHead(), std::optional<long long>(10));

  VoiceActivation flushed(0);
  flushed.Heard(12);
  flushed.TransportChanged(1000, 20);  // blocks 13 to 19 were cut before the change
  flushed.Heard(20);
  ASSERT_EQ(flushed.Check(60, 1000, devices, settings), Decision::kStartTake);
  // Block 20 is heard first after the change to 20, and the expected head is 19.
  EXPECT_EQ(flushed.TakeHead(), std::optional<long long>(19));
  // DropTakeHead clears the head without a take claiming it.
  flushed.DropTakeHead();
  EXPECT_FALSE(flushed.TakeHead().has_value());
}

TEST(VoiceActivationHeardAt, ABlockHandedOverLateCountsFromWhenItWasHeardButNotBeforeTheMark) {
  VoiceActivation v(0);
  v.TransportChanged(5000, 1);
  // HeardAt subtracts the handover lag from now but never goes before the mark. For example, 6000
  // − 300 = 5700, while 5100 − 300 = 4800 is before 5000 and so gives 5000.
  EXPECT_EQ(v.HeardAt(6000, 0), 6000u);
  EXPECT_EQ(v.HeardAt(6000, 300), 5700u);
  EXPECT_EQ(v.HeardAt(5100, 300), 5000u);
  v.TransportChanged(0xFFFFFF00u, 1);
  // 0x100 − 1000 wraps to 0xFFFFFD18, which is 488 ms before the mark at 0xFFFFFF00, so the mark
  // is returned.
  EXPECT_EQ(v.HeardAt(0x100, 1000), 0xFFFFFF00u) << "across the clock's wrap";
}

TEST(VoiceActivationMaximum, EachFileIsMeasuredFromItsStartAcrossTheWrap) {
  constexpr std::uint32_t kMinute = 60000;
  VoiceActivation v(0);
  // The take starts 20000 ms below the clock's top, so one minute later the reading has wrapped
  // past zero.
  const std::uint32_t start = 0xFFFFFFFFu - 20000;
  // A failed file followed by TakeBegan clears the wait for the call's end.
  v.TakeFileFailed();
  v.TakeBegan(start);
  EXPECT_FALSE(v.AwaitingCallEnd()) << "a take's file began: the failed call is over";
  // The second argument is the maximum in minutes. One minute is reached at exactly 60000 ms, and
  // 0 or a negative value means there is no maximum.
  EXPECT_FALSE(v.TakeAtMaximum(start + kMinute - 1, 1));
  EXPECT_TRUE(v.TakeAtMaximum(start + kMinute, 1));
  EXPECT_FALSE(v.TakeAtMaximum(start + kMinute, 2));
  EXPECT_FALSE(v.TakeAtMaximum(start + 180 * kMinute, 0)) << "0: no maximum";
  EXPECT_FALSE(v.TakeAtMaximum(start + 180 * kMinute, -5));
  // MeasureTakeFrom restarts the measurement for the next file, so the next minute counts from
  // here.
  v.MeasureTakeFrom(start + kMinute);
  EXPECT_FALSE(v.TakeAtMaximum(start + 2 * kMinute - 1, 1));
  EXPECT_TRUE(v.TakeAtMaximum(start + 2 * kMinute, 1));
}

TEST(DelayMsTest, SinglePrecisionSecondsTruncate) {
  // 0.7f is stored slightly below 0.7, so scaling by 1000 and truncating gives 699; 0.1f is stored
  // slightly above 0.1 and gives 100.
  EXPECT_EQ(DelayMs(0.7f), 699u);
  EXPECT_EQ(DelayMs(0.9f), 899u);
  EXPECT_EQ(DelayMs(0.1f), 100u);
  EXPECT_EQ(DelayMs(7.0f), 7000u);
  EXPECT_EQ(DelayMs(0.0f), 0u);
  // Whatever a hand-edited settings file holds.
  EXPECT_EQ(DelayMs(-3.0f), 0u);
  EXPECT_EQ(DelayMs(std::numeric_limits<float>::quiet_NaN()), 0u);
  // Infinity and very large values are capped at 3600000 ms, one hour, while negatives and NaN
  // give 0.
  EXPECT_EQ(DelayMs(std::numeric_limits<float>::infinity()), 3600000u);
  EXPECT_EQ(DelayMs(1e10f), 3600000u);
}

}  // namespace
