// Voice activation decisions with a hand-driven clock: levels are handed to CheckVoiceActivation
// directly, as the block trigger does.

#include "config/app_settings.h"
#include "recorder/ms_clock.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "recorder_fixture.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <limits>
#include <vector>

namespace {

struct Step {
  std::uint32_t after_ms;  // clock advance before this block
  int level;
};

enum class Expect { kNothing, kTakeScheduled, kTakeStopped };

struct Case {
  const char* name;
  bool recording;  // the blocks arrive during a take (else while listening)
  float start_seconds;
  std::uint32_t clock_start;
  std::vector<Step> steps;
  Expect expect;
};

// Defaults: start level 20, end level 7, start delay 0.1 s, end delay 7 s; blocks of about 186 ms.
const std::vector<Case> kCases = {
    {"level equal to the start level never starts", false, 0.1f, 1000, {{186, 20}, {186, 20}, {186, 20}, {186, 20}}, Expect::kNothing},
    {"a start-level block restarts the loud stretch", false, 0.7f, 1000, {{186, 40}, {186, 40}, {186, 20}, {186, 40}, {186, 40}, {186, 40}}, Expect::kNothing},
    {"start time 0: first loud block at once", false, 0.0f, 1000, {{0, 21}}, Expect::kTakeScheduled},
    {"default 0.1 s: first loud block of one block interval", false, 0.1f, 1000, {{186, 21}}, Expect::kTakeScheduled},
    {"loud for 99 ms of a 100 ms delay is not enough", false, 0.1f, 1000, {{99, 50}}, Expect::kNothing},
    {"0.7 s is 699 ms: 698 waits", false, 0.7f, 1000, {{698, 50}}, Expect::kNothing},
    {"0.7 s is 699 ms: 699 starts", false, 0.7f, 1000, {{699, 50}}, Expect::kTakeScheduled},
    {"quiet for exactly the end delay keeps the take", true, 0.1f, 1000, {{3500, 3}, {3500, 3}}, Expect::kNothing},
    {"quiet for 1 ms longer than the end delay ends it", true, 0.1f, 1000, {{3500, 3}, {3501, 3}}, Expect::kTakeStopped},
    {"a level equal to the end level restarts the quiet stretch", true, 0.1f, 1000, {{5000, 3}, {1000, 7}, {6500, 3}}, Expect::kNothing},
    {"a level equal to the end level, then 7001 ms quiet", true, 0.1f, 1000, {{5000, 3}, {1000, 7}, {7001, 3}}, Expect::kTakeStopped},
    {"loud stretch across the clock's wrap", false, 0.7f, 0xFFFFFE00u, {{400, 50}, {400, 50}}, Expect::kTakeScheduled},
    {"quiet stretch across the clock's wrap ends the take", true, 0.1f, 0xFFFFF000u, {{7001, 2}}, Expect::kTakeStopped},
    {"quiet stretch across the wrap, not yet long enough", true, 0.1f, 0xFFFFF000u, {{6999, 2}}, Expect::kNothing},
};

class VoiceActivationTable : public RecorderFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(VoiceActivationTable, Decides) {
  const Case& c = GetParam();
  settings.sound_level_starttimes = c.start_seconds;
  now = c.clock_start;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(c.recording);
  ASSERT_TRUE(input->Started());
  ASSERT_EQ(recorder->levelMark(), c.clock_start);
  for (const Step& step : c.steps) {
    now += step.after_ms;
    recorder->CheckVoiceActivation(step.level);
  }
  const bool scheduled =
      recorder->PendingAutoAction() == Recorder::AutoAction::kRecord && recorder->timeAutostart().isActive();
  EXPECT_EQ(scheduled, c.expect == Expect::kTakeScheduled) << c.name;
  // The quiet rule ends the take, not the listening: the device runs on.
  EXPECT_TRUE(input->Started()) << c.name;
  EXPECT_EQ(recorder->Recording(), c.recording && c.expect != Expect::kTakeStopped) << c.name;
  if (c.expect == Expect::kTakeStopped) {
    EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kListen);
    EXPECT_FALSE(recorder->TakeInProgress());
    EXPECT_EQ(rows.completed.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceActivationTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return "case" + std::to_string(p.index); });

TEST(DelayMsTest, SinglePrecisionSecondsTruncate) {
  EXPECT_EQ(DelayMs(0.7f), 699u);
  EXPECT_EQ(DelayMs(0.9f), 899u);
  EXPECT_EQ(DelayMs(0.1f), 100u);
  EXPECT_EQ(DelayMs(7.0f), 7000u);
  EXPECT_EQ(DelayMs(0.0f), 0u);
  // Whatever a hand-edited settings file holds.
  EXPECT_EQ(DelayMs(-3.0f), 0u);
  EXPECT_EQ(DelayMs(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(DelayMs(std::numeric_limits<float>::infinity()), 3600000u);
  EXPECT_EQ(DelayMs(1e10f), 3600000u);
}

TEST_F(RecorderFixture, TimerStartsTheScheduledTakeAndItsRowAndFile) {
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  now += 200;
  recorder->CheckVoiceActivation(60);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  const int opens_before = input->opens;
  recorder->RunAutoAction();
  EXPECT_FALSE(recorder->timeAutostart().isActive());
  EXPECT_TRUE(recorder->Recording());
  EXPECT_EQ(input->opens, opens_before);  // the device runs on into the take
  EXPECT_TRUE(input->Started());
  EXPECT_TRUE(QFileInfo::exists(recorder->CurrentTakePath()));
  ASSERT_EQ(rows.inserted.size(), 1u);
}

// An automatic take begins and ends on the running device: its file holds the kept head of the
// loud stretch and every block after it up to the quiet rule's end, and the line after the end
// goes to no file while listening goes on.
TEST_F(RecorderFixture, AnAutomaticTakeBeginsAndEndsWithoutReopeningTheDevice) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 0;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  ASSERT_TRUE(input->Started());
  const int opens = input->opens;
  constexpr std::size_t kBlock = 2048;
  const auto push = [&](int blocks, int amplitude) { PushBlocks(blocks, amplitude); };
  push(3, 0);
  push(2, 80);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const QString take = recorder->CurrentTakePath();
  push(2, 80);
  now += 7001;
  push(1, 0);  // quiet past the end delay: the take ends after this block
  EXPECT_FALSE(recorder->Recording());
  EXPECT_TRUE(input->Started());
  EXPECT_EQ(input->opens, opens);
  push(2, 80);  // after the end: heard, not written
  ASSERT_EQ(rows.completed.size(), 1u);
  // One quiet block of margin before the loud stretch, the stretch, and the block that ended it.
  EXPECT_EQ(WaveDataSize(take), static_cast<long long>(6 * kBlock));
  EXPECT_EQ(rows.completed[0].size, static_cast<long long>(6 * kBlock));
}

TEST_F(RecorderFixture, AnAutomaticTakeKeepsItsHeadWhenThisThreadWasHeldUpForSeconds) {
  // A database that does not answer holds this thread for its connect time-out and more; the
  // call that began meanwhile still gets its first words.
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 0;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  ASSERT_TRUE(input->Started());
  constexpr std::size_t kBlock = 2048;  // 186 ms
  PushBlocks(2, 0);
  // 9.3 s of call while this thread does nothing.
  constexpr int kHeld = 50;
  const long long until = recorder->Chain().NextBlockSeq() + kHeld;
  for (int i = 0; i < kHeld; ++i) input->Push(Tone8(static_cast<int>(kBlock), 700, 80));
  while (recorder->Chain().NextBlockSeq() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(WaitUntil([&] { return recorder->PendingAutoAction() == Recorder::AutoAction::kRecord; }));
  WaitUntil([] { return false; }, 50);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const QString take = recorder->CurrentTakePath();
  now += 7001;
  const long long end = recorder->Chain().NextBlockSeq() + 1;
  input->Push(Tone8(static_cast<int>(kBlock), 700, 0));
  ASSERT_TRUE(WaitUntil([&] { return recorder->Chain().NextBlockSeq() >= end && !recorder->Recording(); }));
  // The quiet block of margin, every held-up block, the block that ended it.
  EXPECT_EQ(WaveDataSize(take), static_cast<long long>((kHeld + 2) * kBlock));
}

TEST_F(RecorderFixture, UncheckingAutoDuringATakeEndsItAndDoesNotResume) {
  recorder->SetAutoChecked(true);
  recorder->StartCapture(true);
  ASSERT_TRUE(recorder->Recording());
  recorder->AutoClicked(false);
  EXPECT_FALSE(input->Opened());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kStop);
  EXPECT_FALSE(recorder->timeAutostart().isActive());
  EXPECT_EQ(settings.sound_auto_recording, 0);
  // The choice is saved.
  AppSettings loaded = DefaultAppSettings();
  loaded.sound_auto_recording = 1;
  LoadAppSettings(loaded);
  EXPECT_EQ(loaded.sound_auto_recording, 0);
}

TEST_F(RecorderFixture, TakeByHandEndsByTheQuietRuleAndListeningResumes) {
  recorder->SetAutoChecked(true);
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->Recording());
  now += 7001;
  const int opens_before = input->opens;
  recorder->CheckVoiceActivation(0);
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kListen);
  EXPECT_TRUE(input->Started());
  EXPECT_EQ(input->opens, opens_before);
  EXPECT_FALSE(recorder->Recording());
}

TEST_F(RecorderFixture, StopButtonEndsTheTakeWithoutResuming) {
  recorder->SetAutoChecked(true);
  recorder->RecordPressed();
  recorder->StopPressed();
  EXPECT_FALSE(input->Opened());
  EXPECT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kStop);
  EXPECT_FALSE(recorder->timeAutostart().isActive());
}

TEST_F(RecorderFixture, PlaybackBlocksEveryDecision) {
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  output->SetFileName(MakeWav(1000));
  output->Start();  // as if playing (capture and playback never run together through the buttons)
  const std::uint32_t mark = recorder->levelMark();
  now += 5000;
  recorder->CheckVoiceActivation(200);
  EXPECT_EQ(recorder->levelMark(), mark);
  EXPECT_NE(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  // A pending action is consumed without acting while playback runs or is paused.
  recorder->StopCapture(false);
  recorder->AutoClicked(true);
  output->Start();
  output->Pause();
  ASSERT_TRUE(recorder->timeAutostart().isActive());
  recorder->RunAutoAction();
  EXPECT_FALSE(input->Opened());
  EXPECT_FALSE(recorder->timeAutostart().isActive());
}

TEST_F(RecorderFixture, UncheckedAutoTakesNoDecision) {
  recorder->StartCapture(false);
  const std::uint32_t mark = recorder->levelMark();
  now += 5000;
  recorder->CheckVoiceActivation(3);
  recorder->CheckVoiceActivation(200);
  EXPECT_EQ(recorder->levelMark(), mark);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kStop);
}

}  // namespace
