// The Auto box and its timer on the Recorder, with hand-driven devices and clock: levels are
// handed to CheckVoiceActivation directly, as the block handler does, and the decisions are
// carried out (the timer set, the take begun or ended on the running device).

#include "config/app_settings.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "recorder_fixture.h"
#include "voice_activation_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class AutoRecordingTable : public RecorderFixture, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(AutoRecordingTable, CarriesOutTheDecision) {
  const VoiceCase& c = GetParam();
  settings.sound_level_starttimes = c.start_seconds;
  now = c.clock_start;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(c.recording);
  ASSERT_TRUE(input->Started());
  for (const VoiceStep& step : c.steps) {
    now += step.after_ms;
    recorder->CheckVoiceActivation(step.level);
  }
  const bool scheduled = recorder->PendingAutoAction() == Recorder::AutoAction::kRecord && recorder->AutoActionDue();
  EXPECT_EQ(scheduled, c.expect == VoiceExpect::kTakeScheduled) << c.name;
  // The quiet rule ends the take, not the listening: the device runs on.
  EXPECT_TRUE(input->Started()) << c.name;
  EXPECT_EQ(recorder->Recording(), c.recording && c.expect != VoiceExpect::kTakeStopped) << c.name;
  if (c.expect == VoiceExpect::kTakeStopped) {
    EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kListen);
    EXPECT_FALSE(recorder->TakeInProgress());
    EXPECT_EQ(rows.completed.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoRecordingTable, ::testing::ValuesIn(kVoiceCases),
                         [](const ::testing::TestParamInfo<VoiceCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(RecorderFixture, TimerStartsTheScheduledTakeAndItsRowAndFile) {
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  now += 200;
  recorder->CheckVoiceActivation(60);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  const int opens_before = input->opens;
  recorder->RunAutoAction();
  EXPECT_FALSE(recorder->AutoActionDue());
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
  EXPECT_FALSE(recorder->AutoActionDue());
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
  EXPECT_FALSE(recorder->AutoActionDue());
}

TEST_F(RecorderFixture, PlaybackBlocksEveryDecision) {
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  output->SetFileName(MakeWav(1000));
  output->Start();  // as if playing (capture and playback never run together through the buttons)
  now += 5000;
  recorder->CheckVoiceActivation(200);
  EXPECT_NE(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  // A pending action is consumed without acting while playback runs or is paused.
  recorder->StopCapture(false);
  recorder->AutoClicked(true);
  output->Start();
  output->Pause();
  ASSERT_TRUE(recorder->AutoActionDue());
  recorder->RunAutoAction();
  EXPECT_FALSE(input->Opened());
  EXPECT_FALSE(recorder->AutoActionDue());
}

TEST_F(RecorderFixture, UncheckedAutoTakesNoDecision) {
  recorder->StartCapture(false);
  now += 5000;
  recorder->CheckVoiceActivation(3);
  recorder->CheckVoiceActivation(200);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kStop);
}

}  // namespace
