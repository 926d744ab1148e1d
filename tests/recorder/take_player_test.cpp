// The player of the last take on its own, on a hand-driven output device.

#include "fake_devices.h"
#include "recorder/take_player.h"
#include "recorder/wave_file.h"
#include "support/temp_app_folder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The raw pointer keeps access to the ManualOutput after the player takes ownership of it.
class TakePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto out = std::make_unique<ManualOutput>();
    output = out.get();
    player = std::make_unique<TakePlayer>(std::move(out));
  }

  // A plain WAV of `ms` of silence.
  QString MakeWav(int ms) { return WriteSilentWav(folder.File(QStringLiteral("take.wav")), ms); }

  TempAppFolder folder;
  ManualOutput* output = nullptr;
  std::unique_ptr<TakePlayer> player;
};

TEST_F(TakePlayerTest, PlaysOnlyATakeThatExistsFromItsStart) {
  QSignalSpy positions(player.get(), &TakePlayer::positionChanged);
  QSignalSpy started(player.get(), &TakePlayer::outputStarted);
  // Play with no take loaded leaves the output untouched.
  player->Play();
  EXPECT_FALSE(output->Started()) << "no take yet";
  EXPECT_FALSE(player->HasFile());
  // Loading opens the output on the take's file; the 3000 passed here is the length that
  // positionChanged reports as its second value.
  player->LoadTake(MakeWav(3000), 3000);
  EXPECT_EQ(output->FileName(), player->File());
  player->Rewind();
  ASSERT_FALSE(positions.isEmpty());
  EXPECT_EQ(positions.last().at(0).toInt(), 0);
  EXPECT_EQ(positions.last().at(1).toInt(), 3000);
  // ContinuePaused returns false when nothing is paused and true when it resumed a paused output.
  EXPECT_FALSE(player->ContinuePaused()) << "nothing paused to go on with";
  player->Play();
  EXPECT_TRUE(output->Started());
  EXPECT_EQ(started.count(), 1);
  player->Pause();
  EXPECT_TRUE(output->Paused());
  EXPECT_TRUE(player->ContinuePaused());
  EXPECT_FALSE(output->Paused());
  player->Stop();
  EXPECT_FALSE(output->Opened());
}

TEST_F(TakePlayerTest, SeekingContinuesFromTheReleasedPositionOnlyDuringPlayback) {
  player->LoadTake(MakeWav(3000), 3000);
  player->Play();
  ASSERT_TRUE(output->Started());
  // Releasing the slider during playback moves the output to the released position and restarts it
  // once (one reset), still playing.
  player->SeekStarted();
  EXPECT_TRUE(player->SliderTracking());
  player->SeekEnded(1234);
  EXPECT_FALSE(player->SliderTracking());
  EXPECT_EQ(output->Position(), 1234);
  EXPECT_EQ(player->PlayPosition(), 1234);
  EXPECT_EQ(output->resets, 1);
  EXPECT_TRUE(output->Started());
  EXPECT_FALSE(output->Paused());
  // While paused, a release neither moves the output nor resumes it.
  player->Pause();
  player->SeekStarted();
  player->SeekEnded(2000);
  EXPECT_EQ(output->Position(), 1234);
  EXPECT_TRUE(output->Paused());
  // Played to the end: the play position is back at 0.
  player->ContinuePaused();
  QSignalSpy stopped(player.get(), &TakePlayer::outputStopped);
  // The end of the file stops the output, emits outputStopped once and rewinds the play position
  // to 0.
  output->EndOfFile();
  EXPECT_EQ(stopped.count(), 1);
  EXPECT_FALSE(output->Started());
  EXPECT_EQ(player->PlayPosition(), 0);
}

TEST_F(TakePlayerTest, TheSpeakerVolumeSliderSetsTheStageAndIsShown) {
  QSignalSpy shown(player.get(), &TakePlayer::speakerVolumeShown);
  player->SpeakerVolumeDragStarted();
  EXPECT_TRUE(player->SliderTracking());
  player->SetSpeakerVolume(8000);
  EXPECT_EQ(player->SpeakerVolume().Volume(), 8000);
  EXPECT_EQ(shown.last().at(0).toString(), "8000");
  player->SpeakerVolumeDragEnded(9000);
  EXPECT_EQ(player->SpeakerVolume().Volume(), 9000);
  EXPECT_EQ(player->SpeakerVolumePosition(), 9000);
  EXPECT_FALSE(player->SliderTracking());
  // Volumes above 32768 are clamped to 32768 in both the slider position and the shown text.
  player->SetSpeakerVolume(40000);
  EXPECT_EQ(player->SpeakerVolumePosition(), 32768);
  EXPECT_EQ(shown.last().at(0).toString(), "32768");
}

}  // namespace
