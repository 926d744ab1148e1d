// The maximum take length (`sound_level_stoptimes` minutes) on the hand-driven clock: loud blocks
// keep a take going past the quiet rule, so only the maximum can end it.

#include "recorder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::uint32_t kMinute = 60000;

// Loud blocks of about 186 ms until the clock has advanced `ms`.
void FeedLoud(std::uint32_t& now, Recorder& recorder, std::uint32_t ms) {
  for (std::uint32_t done = 0; done < ms;) {
    const std::uint32_t step = std::min<std::uint32_t>(186, ms - done);
    now += step;
    done += step;
    recorder.CheckVoiceActivation(60);
  }
}

class MaxTakeLength : public RecorderFixture {};

TEST_F(MaxTakeLength, AutomaticTakeEndsAtTheMaximumAndListeningResumes) {
  settings.sound_level_stoptimes = 30;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(true);
  ASSERT_TRUE(recorder->Recording());
  FeedLoud(now, *recorder, 30 * kMinute - 1);
  EXPECT_TRUE(input->Started()) << "ended before the maximum";
  EXPECT_TRUE(rows.completed.empty());

  now += 1;
  recorder->CheckVoiceActivation(60);
  EXPECT_FALSE(input->Opened());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(recorder->CurrentTakePath()));
  // Like the quiet rule: listening resumes half a second later.
  EXPECT_EQ(recorder->autoAction(), Recorder::AutoAction::kListen);
  EXPECT_TRUE(recorder->timeAutostart().isActive());
  recorder->timeAutostartTimer();
  EXPECT_TRUE(input->Started());
  EXPECT_FALSE(recorder->Recording());
}

TEST_F(MaxTakeLength, EachTakeIsMeasuredFromItsOwnStartAcrossTheClockWrap) {
  settings.sound_level_stoptimes = 1;
  now = 0xFFFFFFFFu - 20000;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(true);
  FeedLoud(now, *recorder, kMinute);
  ASSERT_EQ(rows.completed.size(), 1u);
  recorder->timeAutostartTimer();  // listening again

  // A second take half a minute later runs its own full minute.
  now += 30000;
  recorder->StartCapture(true);
  ASSERT_TRUE(recorder->Recording());
  FeedLoud(now, *recorder, kMinute - 1);
  EXPECT_EQ(rows.completed.size(), 1u);
  now += 1;
  recorder->CheckVoiceActivation(60);
  EXPECT_EQ(rows.completed.size(), 2u);
}

TEST_F(MaxTakeLength, TakeByHandWithAutoOffEndsAndDoesNotListen) {
  settings.sound_level_stoptimes = 40;
  recorder->mmbRecordClick();
  ASSERT_TRUE(recorder->Recording());
  FeedLoud(now, *recorder, 40 * kMinute);
  EXPECT_FALSE(input->Opened());
  EXPECT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(recorder->autoAction(), Recorder::AutoAction::kStop);
  EXPECT_FALSE(recorder->timeAutostart().isActive());
}

TEST_F(MaxTakeLength, ZeroMeansNoMaximumAndListeningIsNeverCut) {
  settings.sound_level_stoptimes = 0;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(true);
  FeedLoud(now, *recorder, 180 * kMinute);
  EXPECT_TRUE(input->Started());
  EXPECT_TRUE(rows.completed.empty());

  // Listening (no take) is not a take: it runs on past any maximum.
  settings.sound_level_stoptimes = 1;
  recorder->StopCapture(false);
  recorder->StartCapture(false);
  for (int i = 0; i < 1000; ++i) {
    now += 186;
    recorder->CheckVoiceActivation(0);
  }
  EXPECT_TRUE(input->Started());
}

}  // namespace
