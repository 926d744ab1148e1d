// The maximum take length (`sound_level_stoptimes` minutes) on the hand-driven clock: loud blocks
// keep a take going past the quiet rule, so only the maximum can end it.

#include "recorder/wave_file.h"
#include "recorder_fixture.h"
#include "support/line_signals.h"

#include <QDir>
#include <QSignalSpy>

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

// A take by hand (Auto off) and an automatic one alike go on in a new file with a row of its own;
// the device never stops.
TEST_F(MaxTakeLength, ATakeAtTheMaximumGoesOnInANewFileWithItsOwnRow) {
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic" : "by hand");
    rows.inserted.clear();
    rows.completed.clear();
    settings.sound_level_stoptimes = 30;
    recorder->SetAutoChecked(automatic);
    recorder->RecordPressed();
    ASSERT_TRUE(recorder->Recording());
    const QString first = recorder->CurrentTakePath();
    const int opens = input->opens;
    FeedLoud(now, *recorder, 30 * kMinute - 1);
    EXPECT_EQ(recorder->CurrentTakePath(), first) << "split before the maximum";
    EXPECT_TRUE(rows.completed.empty());

    now += 1;
    recorder->CheckVoiceActivation(60);
    EXPECT_TRUE(input->Started());
    EXPECT_EQ(input->opens, opens);
    EXPECT_TRUE(recorder->Recording());
    EXPECT_TRUE(recorder->TakeInProgress());
    const QString second = recorder->CurrentTakePath();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    ASSERT_EQ(rows.inserted.size(), 2u);
    EXPECT_EQ(rows.inserted[1].file_name, QFileInfo(second).fileName());
    ASSERT_EQ(rows.completed.size(), 1u);
    EXPECT_EQ(rows.completed[0].file_name, QFileInfo(first).fileName());
    EXPECT_EQ(recorder->PlayerFile(), first);
    EXPECT_FALSE(recorder->AutoActionDue());
    recorder->StopPressed();
    ASSERT_EQ(rows.completed.size(), 2u);
    EXPECT_EQ(rows.completed[1].file_name, QFileInfo(second).fileName());
  }
}

// A call split at the maximum is one call: each file's row gets the caller read at its start; that
// nobody answered (rings only, and no later take answered it) goes to the last file's row.
TEST_F(MaxTakeLength, TheCallersNumberGoesOnEveryFilesRow) {
  settings.sound_level_stoptimes = 1;
  recorder->RecordPressed();
  std::vector<float> line = line_signals::Tone(0.3, 0, 0, 11025);
  line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "01012345678"),
                                                    line_signals::Modem::kBell202, 11025, 0.2));
  line_signals::Append(line, line_signals::Tone(0.3, 0, 0, 11025));
  std::vector<std::uint8_t> bytes = line_signals::ToUnsigned8(line);
  bytes.resize(bytes.size() / kCaptureBlockBytes * kCaptureBlockBytes);
  input->Push(bytes);
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == static_cast<long long>(bytes.size() / kCaptureBlockBytes); }));
  ASSERT_EQ(rows.callers.size(), 1u);
  EXPECT_EQ(rows.callers[0].record_id, QStringLiteral("id1"));
  EXPECT_EQ(rows.callers[0].caller.telno, "010)1234-5678");

  FeedLoud(now, *recorder, kMinute);
  ASSERT_EQ(rows.inserted.size(), 2u);
  ASSERT_EQ(rows.callers.size(), 2u);
  EXPECT_EQ(rows.callers[1].record_id, QStringLiteral("id2"));
  EXPECT_EQ(rows.callers[1].caller.telno, "010)1234-5678");
  EXPECT_FALSE(rows.callers[1].caller.missed);

  recorder->StopPressed();
  EXPECT_EQ(rows.callers.size(), 2u) << "rings alone so far: the next take may still answer it";
  recorder->Shutdown();
  ASSERT_EQ(rows.callers.size(), 3u);
  EXPECT_EQ(rows.callers[2].record_id, QStringLiteral("id2"));
  EXPECT_TRUE(rows.callers[2].caller.missed);
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_EQ(rows.completed[1].record_id, QStringLiteral("id2"));
}

TEST_F(MaxTakeLength, EachFileIsMeasuredFromItsOwnStartAcrossTheClockWrap) {
  settings.sound_level_stoptimes = 1;
  now = 0xFFFFFFFFu - 20000;
  recorder->RecordPressed();
  FeedLoud(now, *recorder, kMinute);
  ASSERT_EQ(rows.inserted.size(), 2u);
  // The second file runs its own full minute from the split.
  FeedLoud(now, *recorder, kMinute - 1);
  EXPECT_EQ(rows.inserted.size(), 2u);
  now += 1;
  recorder->CheckVoiceActivation(60);
  EXPECT_EQ(rows.inserted.size(), 3u);
  EXPECT_EQ(rows.completed.size(), 2u);
  recorder->StopPressed();
}

TEST_F(MaxTakeLength, ANewFileThatCannotBeMadeLeavesTheTakeInItsFile) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_stoptimes = 1;
  QSignalSpy warnings(recorder.get(), &Recorder::warningMessage);
  recorder->RecordPressed();
  const QString first = recorder->CurrentTakePath();
  QDir(folder.File("DataVoice")).rename(folder.File("DataVoice"), folder.File("Gone"));
  FeedLoud(now, *recorder, kMinute);
  ASSERT_EQ(warnings.count(), 1);
  EXPECT_TRUE(recorder->TakeInProgress());
  EXPECT_EQ(rows.inserted.size(), 1u);
  EXPECT_TRUE(rows.completed.empty());
  // The sound still reaches the first file; the next try is a maximum later.
  input->Push(std::vector<std::uint8_t>(2048, 100));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 1; }));
  FeedLoud(now, *recorder, kMinute - 200);
  EXPECT_EQ(warnings.count(), 1);
  recorder->StopPressed();
  EXPECT_EQ(WaveDataSize(folder.File("Gone/") + QFileInfo(first).fileName()), 2048);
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
