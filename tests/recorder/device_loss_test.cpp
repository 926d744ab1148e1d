// A device that stops delivering, on hand-driven devices and a hand-driven clock: the take in
// progress is completed at its last sound, the user is told once, the device is looked for again
// with growing pauses, and listening resumes when it is back.

#include "recorder/wave_file.h"
#include "recorder_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

class DeviceLoss : public RecorderFixture {
 protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    settings.sound_auto_recording = 1;
    settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;  // plain: the size counts the bytes delivered
    recorder->SetWallClock([this] { return wall_start.addMSecs(now - 1000); });
    connect_notices();
  }
  void connect_notices() {
    QObject::connect(recorder.get(), &Recorder::inputDeviceNotice,
                     [this](const QString& text, bool problem) { notices.push_back({text, problem}); });
    QObject::connect(recorder.get(), &Recorder::errorMessage, [this](const QString& text) { boxes.push_back(text); });
  }
  void Block(int level_amplitude = 60) {
    input->Push(Tone8(2048, 1000, level_amplitude));
    now += 186;
    QCoreApplication::processEvents();
  }

  const QDateTime wall_start = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0));
  std::vector<std::pair<QString, bool>> notices;
  std::vector<QString> boxes;
};

TEST_F(DeviceLoss, ASilentDeviceEndsTheTakeAtItsLastSoundTellsOnceAndListensWhenBack) {
  std::atomic<int> probes{0};
  std::atomic<bool> back{false};
  input->probe = [&] {
    ++probes;
    return back.load();
  };
  recorder->SetAutoChecked(true);
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  for (int i = 0; i < 5; ++i) Block();
  WaitUntil([] { return false; }, 300);  // the watchdog sees the last block
  const QDateTime last_sound = wall_start.addMSecs(now - 1000);

  // Nothing more comes: 1.7 s is not yet a loss, 2 s is.
  now += 1700;
  WaitUntil([] { return false; }, 400);
  EXPECT_TRUE(recorder->TakeInProgress());
  EXPECT_TRUE(notices.empty());
  now += 300;
  ASSERT_TRUE(WaitUntil([&] { return !recorder->TakeInProgress(); }, 1000));
  EXPECT_TRUE(recorder->InputLost());
  EXPECT_FALSE(input->Opened());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_LE(std::abs(rows.completed[0].end.msecsTo(last_sound)), 300) << "the row ends at the last sound";
  EXPECT_EQ(rows.completed[0].size, 5 * 2048);

  // Two attempts fail (after 1 s and 2 s more); the third, 4 s later, finds it.
  ASSERT_TRUE(WaitUntil([&] { return probes >= 2; }, 5000));
  back = true;
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost(); }, 6000));
  EXPECT_EQ(probes.load(), 3);
  ASSERT_EQ(notices.size(), 2u) << "one line when it goes, one when it is back";
  EXPECT_TRUE(notices[0].second);
  EXPECT_FALSE(notices[1].second);
  EXPECT_NE(notices[0].first, notices[1].first);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(input->Started()) << "listening resumes by itself";
  EXPECT_FALSE(recorder->Recording());

  // A later call is recorded.
  recorder->RecordPressed();
  Block();
  recorder->StopPressed();
  EXPECT_EQ(rows.completed.size(), 2u);
}

TEST_F(DeviceLoss, AStreamThatEndsIsALossAtOnceAndAFailingOpenKeepsBeingRetried) {
  std::atomic<bool> back{false};
  input->probe = [&] { return back.load(); };
  recorder->ApplyAudioSettings();  // Auto on: listening half a second later
  ASSERT_TRUE(WaitUntil([&] { return input->Started(); }, 2000));
  Block();
  input->ended = true;  // the sound server went away
  ASSERT_TRUE(WaitUntil([&] { return recorder->InputLost(); }, 600));
  EXPECT_FALSE(input->Opened());

  // Found, but it then fails to open: still lost, with no new line and no message box.
  input->fail_open = true;
  back = true;
  const int opens_before = input->opens;
  ASSERT_TRUE(WaitUntil([&] { return input->opens > opens_before || recorder->AutoRestart(); }, 3000));
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(recorder->InputLost());
  input->fail_open = false;
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost() && input->Started(); }, 5000));
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(notices[0].second);
  EXPECT_FALSE(notices[1].second);
}

// An input that can never deliver (a line file that cannot be read) is an error, told once, and
// not looked for again as a lost device would be; the same with a take asked for by Record.
TEST_F(DeviceLoss, AnInputThatFailsForGoodIsAnErrorNotALostDevice) {
  std::atomic<int> probes{0};
  input->probe = [&] {
    ++probes;
    return true;
  };
  input->fail_open_for_good = true;
  recorder->ApplyAudioSettings();  // Auto on: listening half a second later
  ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }, 2000));
  WaitUntil([] { return false; }, 1500);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], QStringLiteral("읽을 수 없는 입력"));
  EXPECT_TRUE(recorder->InputUnusable());
  EXPECT_FALSE(recorder->InputLost());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(probes.load(), 0);
  EXPECT_FALSE(recorder->AutoActionDue());

  recorder->RecordPressed();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(recorder->TakeInProgress());
  EXPECT_TRUE(rows.inserted.empty());
  EXPECT_FALSE(recorder->InputLost());
  EXPECT_EQ(probes.load(), 0);
}

// The sound library stuck in a lost device's stream: its stop does not return. The recorder goes on
// deciding, tells the loss at once, and records the next call on a new stream meanwhile.
TEST_F(DeviceLoss, AStreamWhoseStopHangsHoldsNothingUpAndTheNextCallIsRecordedOnANewOne) {
  struct Stuck {
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
    std::atomic<int> inside{0};
  };
  auto stuck = std::make_shared<Stuck>();
  input->stuck_stop = [stuck] {
    ++stuck->inside;
    std::unique_lock lock(stuck->mutex);
    stuck->released_changed.wait_for(lock, std::chrono::seconds(8), [&] { return stuck->released; });
    --stuck->inside;
  };
  recorder->SetAutoChecked(true);
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  for (int i = 0; i < 3; ++i) Block();

  QElapsedTimer since;
  since.start();
  input->ended = true;  // the stream ended by itself
  ASSERT_TRUE(WaitUntil([&] { return !recorder->TakeInProgress(); }, 1500));
  EXPECT_LT(since.elapsed(), 1000) << "the take ended only once the stuck stop returned";
  EXPECT_EQ(stuck->inside.load(), 1);
  EXPECT_TRUE(recorder->InputLost());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(rows.completed[0].size, 3 * 2048);
  ASSERT_EQ(notices.size(), 1u);

  // Found again at the first attempt: a new stream listens while the old one is still stuck.
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost() && input->Started(); }, 3000));
  EXPECT_EQ(input->opens, 2);
  recorder->RecordPressed();
  Block();
  Block();
  recorder->StopPressed();
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_EQ(rows.completed[1].size, 2 * 2048);
  EXPECT_EQ(stuck->inside.load(), 1);
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_TRUE(boxes.empty());

  input->stuck_stop = nullptr;
  {
    std::lock_guard lock(stuck->mutex);
    stuck->released = true;
  }
  stuck->released_changed.notify_all();
  EXPECT_TRUE(WaitUntil([&] { return stuck->inside == 0; }, 2000));
}

// Closing while the lost device is being looked for, and the look is stuck in the sound library:
// the recorder is gone within the look's bound, and the look, when it ends, reaches nothing.
TEST_F(DeviceLoss, ClosingWhileALookForTheLostDeviceHangsEndsWithinItsBound) {
  struct Look {
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
    std::atomic<int> inside{0};
    std::atomic<int> done{0};
  };
  auto look = std::make_shared<Look>();
  input->probe = [look] {
    ++look->inside;
    std::unique_lock lock(look->mutex);
    look->released_changed.wait_for(lock, std::chrono::seconds(20), [&] { return look->released; });
    ++look->done;
    return true;
  };
  recorder->SetAutoChecked(true);
  recorder->RecordPressed();
  Block();
  input->ended = true;
  ASSERT_TRUE(WaitUntil([&] { return look->inside > 0; }, 3000));

  QElapsedTimer closing;
  closing.start();
  recorder.reset();
  EXPECT_LT(closing.elapsed(), InputRecovery::kProbeWait + 500);
  EXPECT_EQ(look->done.load(), 0);
  ASSERT_EQ(rows.completed.size(), 1u);

  {
    std::lock_guard lock(look->mutex);
    look->released = true;
  }
  look->released_changed.notify_all();
  ASSERT_TRUE(WaitUntil([&] { return look->done > 0; }, 2000));
  WaitUntil([] { return false; }, 100);  // its result, were it posted, would be handled here
}

TEST_F(DeviceLoss, AStalledStreamThatDeliversAgainIsKeptOpenAndWhatItHeldBackIsRecorded) {
  std::atomic<int> probes{0};
  input->probe = [&] {
    ++probes;
    return true;
  };
  settings.sound_level_starttimes = 0;
  recorder->ApplyAudioSettings();  // Auto on: listening half a second later
  ASSERT_TRUE(WaitUntil([&] { return input->Started(); }, 2000));
  const int opens = input->opens;
  const auto push = [&](int blocks, int amplitude) { PushBlocks(blocks, amplitude, 186); };
  push(2, 80);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  push(3, 80);
  WaitUntil([] { return false; }, 300);  // the watchdog sees the last block
  const QDateTime last_sound = wall_start.addMSecs(now - 1000);

  // The stream stops (moved to another source): told and the take ended within two seconds,
  // but the device stays open.
  now += 2000;
  ASSERT_TRUE(WaitUntil([&] { return !recorder->TakeInProgress(); }, 1000));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].second);
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_LE(std::abs(rows.completed[0].end.msecsTo(last_sound)), 300) << "the row ends at the last sound";
  EXPECT_TRUE(input->Started());

  // It delivers again, first what it held back: back without a reopen, and the call goes on in
  // a new take that begins with the held-back sound.
  now += 1000;
  push(3, 80);
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost(); }, 1000));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_FALSE(notices[1].second);
  EXPECT_EQ(probes.load(), 0);
  EXPECT_EQ(input->opens, opens);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const QString second_take = recorder->CurrentTakePath();
  push(1, 80);
  now += 7001;
  push(1, 0);  // the quiet rule ends it
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_GE(WaveDataSize(second_take), 4 * 2048) << "the held-back blocks are in the new take";

  // A stream that stays silent is given up after a while and opened again, with no new line.
  WaitUntil([] { return false; }, 300);
  now += 2000;
  ASSERT_TRUE(WaitUntil([&] { return recorder->InputLost(); }, 1000));
  EXPECT_TRUE(input->Opened());
  now += 2600;
  ASSERT_TRUE(WaitUntil([&] { return probes > 0; }, 3000));
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost(); }, 3000));
  EXPECT_EQ(input->opens, opens + 1);
  ASSERT_EQ(notices.size(), 4u) << "one line when it goes, one when it is back";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceLoss, ADeviceThatDeliversIsNotPolledAndOneThatStopsIsStillNoticed) {
  recorder->ApplyAudioSettings();  // Auto on: listening half a second later
  ASSERT_TRUE(WaitUntil([&] { return input->Started(); }, 2000));
  input->stream_checks = 0;
  for (int i = 0; i < 12; ++i) {  // 2.2 s of a device delivering at its pace
    input->Push(Tone8(2048, 1000, 3));
    now += 186;
    WaitUntil([] { return false; }, 186);
  }
  // Polled every 250 ms this would be about nine checks; a late block under load may cost one.
  EXPECT_LE(input->stream_checks.load(), 2);
  now += 1700;
  WaitUntil([] { return false; }, 700);
  EXPECT_FALSE(recorder->InputLost());
  now += 300;
  EXPECT_TRUE(WaitUntil([&] { return recorder->InputLost(); }, 1000));
}

TEST_F(DeviceLoss, WithoutAutoAFailedOpenIsAMessageBoxAndNothingIsRetried) {
  input->fail_open = true;
  recorder->RecordPressed();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(recorder->InputLost());
}

TEST(InputWatchdogTest, FirstAttemptAtOnceThenPausesGrowToTenSeconds) {
  const std::pair<int, int> expected[] = {{0, 250},   {1, 1000},  {15, 1000},  {16, 2000},
                                          {30, 2000}, {31, 5000}, {42, 5000},  {43, 10000}, {1000, 10000}};
  for (const auto& [n, ms] : expected) EXPECT_EQ(InputWatchdog::RetryDelayMs(n), ms) << n;
  InputWatchdog w;
  w.Arm(100, 7);
  EXPECT_FALSE(w.Silent(1849, 7));
  EXPECT_TRUE(w.Silent(1850, 7));
  EXPECT_FALSE(w.Silent(1700, 8));
  EXPECT_EQ(w.LastSeenAt(), 1700u);
  EXPECT_FALSE(w.Silent(3449, 8));
  // Across the clock's wrap.
  w.Arm(0xFFFFFF00u, 9);
  EXPECT_FALSE(w.Silent(0xFFFFFF00u + 1749u, 9));
  EXPECT_TRUE(w.Silent(0xFFFFFF00u + 1750u, 9));
}

}  // namespace
