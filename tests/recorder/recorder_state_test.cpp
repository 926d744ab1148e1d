// The recorder's state: the pure fold and its text, and the feed on a Recorder with hand-driven
// devices and on a real small file system for the recordings.

#include "config/cp949.h"
#include "recorder/recorder_state.h"
#include "recorder/recorder_state_feed.h"
#include "recorder_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

#include <unistd.h>

namespace {

// A fixed moment for the stamps below; the expected texts print it to the second, so the one- and
// two-second offsets in the last case show as separate stamps.
const QDateTime kAt(QDate(2026, 12, 16), QTime(10, 52, 3));

TEST(RecorderStateText, SaysTheActivityAndEveryProblem) {
  struct Case {
    const char* name;
    std::function<void(RecorderState&)> events;
    QString text;
    bool problem;
  };
  // Problems follow the activity, joined by " · ". A lost input replaces the listening word at the
  // start of the text even though the activity stays listening, as both lost-input cases show.
  const std::vector<Case> cases = {
      {"stopped", [](RecorderState&) {}, QStringLiteral("정지"), false},
      {"listening", [](RecorderState& s) { s.SetActivity(RecorderState::Activity::kListening); },
       QStringLiteral("녹음 대기 중"), false},
      {"recording", [](RecorderState& s) { s.SetActivity(RecorderState::Activity::kRecording); },
       QStringLiteral("녹음 중"), false},
      {"input lost keeps its first moment",
       [](RecorderState& s) {
         s.SetActivity(RecorderState::Activity::kListening);
         s.SetInputLost(true, kAt);
         // A second loss report keeps the earlier moment: the expected text carries kAt, not kAt
         // plus 30 seconds.
         s.SetInputLost(true, kAt.addSecs(30));
       },
       QStringLiteral("입력 없음 · 입력 장치 끊김 (2026-12-16 10:52:03부터, 다시 찾는 중)"), true},
      {"input back",
       [](RecorderState& s) {
         s.SetActivity(RecorderState::Activity::kListening);
         s.SetInputLost(true, kAt);
         // Clearing the loss drops the problem entirely, and the text falls back to the plain
         // listening text.
         s.SetInputLost(false, kAt.addSecs(30));
       },
       QStringLiteral("녹음 대기 중"), false},
      {"database away while recording",
       [](RecorderState& s) {
         s.SetActivity(RecorderState::Activity::kRecording);
         s.SetDatabaseAway(true, kAt);
       },
       QStringLiteral("녹음 중 · 데이터베이스 연결 끊김 (2026-12-16 10:52:03부터, 통화 기록은 보관 중)"), true},
      {"disk nearly full",
       [](RecorderState& s) {
         s.SetActivity(RecorderState::Activity::kListening);
         // 5 h 7 min 59 s left is shown as 5 hours 7 minutes, so leftover seconds are dropped, not
         // rounded up.
         s.SetDiskTimeLeft(5 * 3600 + 7 * 60 + 59);
       },
       QStringLiteral("녹음 대기 중 · 디스크 공간 부족 (녹음 5시간 7분 남음)"), true},
      {"backup failed, then made",
       [](RecorderState& s) {
         // A later successful backup clears the earlier failure, so with no activity set the state
         // is plain stopped with no problem.
         s.SetBackupFailed(QStringLiteral("서버가 응답하지 않습니다"), kAt);
         s.SetBackupMade();
       },
       QStringLiteral("정지"), false},
      {"everything at once",
       [](RecorderState& s) {
         // Each problem keeps its own moment, and they appear in the order input, database, disk,
         // backup; the backup's error text "x" does not appear in the expected text.
         s.SetActivity(RecorderState::Activity::kListening);
         s.SetInputLost(true, kAt);
         s.SetDatabaseAway(true, kAt.addSecs(1));
         // 59 seconds left truncates to zero minutes.
         s.SetDiskTimeLeft(59);
         s.SetBackupFailed(QStringLiteral("x"), kAt.addSecs(2));
       },
       QStringLiteral("입력 없음 · 입력 장치 끊김 (2026-12-16 10:52:03부터, 다시 찾는 중) · 데이터베이스 연결 끊김 "
                      "(2026-12-16 10:52:04부터, 통화 기록은 보관 중) · 디스크 공간 부족 (녹음 0분 남음) · 마지막 백업 "
                      "실패 (2026-12-16 10:52:05)"),
       true},
  };
  for (const Case& c : cases) {
    // All cases share these assertions, so the trace names the case in any failure message.
    SCOPED_TRACE(c.name);
    RecorderState s;
    c.events(s);
    EXPECT_EQ(s.Text(), c.text);
    EXPECT_EQ(s.HasProblem(), c.problem);
    // What the status file keeps reads back as the same state.
    EXPECT_EQ(RecorderState::FromLines(s.ToLines()), s);
  }
}

TEST(RecorderStateText, ABackupErrorOnSeveralLinesStaysOneLineInTheFile) {
  RecorderState s;
  // The newline inside the error must not split the stored lines: it comes back as a single space,
  // and the failure moment survives the round trip.
  s.SetBackupFailed(QStringLiteral("첫 줄\n둘째 줄"), kAt);
  const RecorderState back = RecorderState::FromLines(s.ToLines());
  EXPECT_EQ(back.BackupError(), QStringLiteral("첫 줄 둘째 줄"));
  EXPECT_EQ(back.BackupFailedAt(), kAt);
  // A line without a key and a non-numeric disk value are both ignored, leaving a default state.
  EXPECT_TRUE(RecorderState::FromLines({QStringLiteral("garbage"), QStringLiteral("disk_seconds_left=x")}) == RecorderState());
}

TEST(RecorderStateText, LessThanADayOfRecordingIsShort) {
  // Exactly kDiskWarningSeconds of recording at 11025 bytes per second is not short; one byte less
  // gives kDiskWarningSeconds - 1 because the division truncates.
  EXPECT_EQ(ShortRecordingTimeLeft(11025ull * kDiskWarningSeconds, 11025), std::nullopt);
  EXPECT_EQ(ShortRecordingTimeLeft(11025ull * kDiskWarningSeconds - 1, 11025), kDiskWarningSeconds - 1);
  // Zero bytes at 16000 bytes per second is zero seconds, which counts as short.
  EXPECT_EQ(ShortRecordingTimeLeft(0, 16000), 0);
  // A zero rate yields nullopt even with zero bytes, so the warning is never raised without a
  // rate.
  EXPECT_EQ(ShortRecordingTimeLeft(0, 0), std::nullopt);  // no format known
}

// Adds a RecorderStateFeed built on the fixture's recorder and settings, with its wall clock
// reading `wall` so every stamp it makes is predictable.
class StateFeed : public RecorderFixture {
 protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    feed = std::make_unique<RecorderStateFeed>(*recorder, settings);
    feed->SetWallClock([this] { return wall; });
  }
  void TearDown() override {
    // The feed goes first because it was constructed from *recorder, which the base fixture
    // destroys.
    feed.reset();
    RecorderFixture::TearDown();
  }
  std::unique_ptr<RecorderStateFeed> feed;
  QDateTime wall = kAt;
};

TEST_F(StateFeed, FollowsListeningRecordingAndTheDatabase) {
  // Starting the feed before any capture reports the stopped activity.
  feed->Start();
  EXPECT_EQ(feed->State().activity(), RecorderState::Activity::kStopped);
  QSignalSpy changed(feed.get(), &RecorderStateFeed::changed);
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  // The feed's activity is awaited rather than read at once after StartCapture.
  ASSERT_TRUE(WaitUntil([&] { return feed->State().activity() == RecorderState::Activity::kListening; }));

  // The hand-driven clock moves 200 ms and a level of 60 is reported, after which the due auto
  // action starts a take.
  now += 200;
  recorder->CheckVoiceActivation(60);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->TakeInProgress());
  ASSERT_TRUE(WaitUntil([&] { return feed->State().activity() == RecorderState::Activity::kRecording; }));

  // The database-away moment is the wall time of the first report; the repeat a minute later does
  // not move it.
  feed->DatabaseAway(true);
  wall = wall.addSecs(60);
  feed->DatabaseAway(true);  // still the first moment
  EXPECT_EQ(feed->State().DatabaseAwaySince(), kAt);
  // The changed signal carries the whole state as its first argument.
  EXPECT_TRUE(changed.last().at(0).value<RecorderState>().HasProblem());
  feed->DatabaseAway(false);
  EXPECT_FALSE(feed->State().HasProblem());

  // A failed backup is stamped with the wall time of the report, here kAt plus 60 s.
  feed->BackupFinished(false, QStringLiteral("백업 서버가 응답하지 않습니다."));
  EXPECT_EQ(feed->State().BackupFailedAt(), wall);
  feed->BackupFinished(false, QString());  // none was due: the last outcome stands
  EXPECT_TRUE(feed->State().BackupFailedAt());
  // A successful backup clears the failure; with the database back as well, nothing is left as a
  // problem.
  feed->BackupFinished(true, QString());
  EXPECT_FALSE(feed->State().HasProblem());

  recorder->StopPressed();
  ASSERT_TRUE(WaitUntil([&] { return feed->State().activity() == RecorderState::Activity::kStopped; }));
}

// A device that goes away: the state says so from the moment it was noticed until it is back,
// and listening goes on being the activity, since the recorder looks for it by itself.
TEST_F(StateFeed, ALostInputIsSaidUntilItIsBack) {
  // The probe decides whether the lost device can be found again; an atomic is used since it may
  // be read from another thread.
  std::atomic<bool> back{false};
  input->probe = [&] { return back.load(); };
  // Auto recording on in the settings makes ApplyAudioSettings schedule listening.
  settings.sound_auto_recording = 1;
  feed->Start();
  recorder->ApplyAudioSettings();  // Auto on: listening half a second later
  ASSERT_TRUE(WaitUntil([&] { return feed->State().activity() == RecorderState::Activity::kListening; }, 3000));
  // One silent block reaches the chain first, then the end flag makes the input look gone.
  input->Push(Tone8(2048, 700, 0));
  input->ended = true;  // the sound server went away
  ASSERT_TRUE(WaitUntil([&] { return feed->State().InputLostSince().has_value(); }, 3000));
  // The wall clock has not moved yet, so the loss is stamped kAt.
  EXPECT_EQ(feed->State().InputLostSince(), kAt);
  EXPECT_EQ(feed->State().activity(), RecorderState::Activity::kListening);
  EXPECT_TRUE(feed->State().Text().startsWith(QStringLiteral("입력 없음 · 입력 장치 끊김 (2026-12-16 10:52:03부터")));
  // Five seconds later the device answers the probe again, and the recorder's own search finds it,
  // hence the long wait.
  wall = wall.addSecs(5);
  input->ended = false;
  back = true;
  ASSERT_TRUE(WaitUntil([&] { return !feed->State().InputLostSince(); }, 15000));
  EXPECT_EQ(feed->State().Text(), QStringLiteral("녹음 대기 중"));
}

// A small real file system for the recordings: a day of recording fits, then the disk fills to
// less than a day and the periodic check says so before any file fails, then room is made again.
TEST_F(StateFeed, WarnsOnTheRecordingsFileSystemBeforeItRunsOut) {
  // Mounting needs root, so the test is skipped for any other user.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  QTemporaryDir mount_point;
  ASSERT_TRUE(mount_point.isValid());
  // The byte rate of the input format turns free bytes into seconds of recording.
  const long long rate = recorder->Input()->PWaveFormat().BytesPerSecond();
  ASSERT_GT(rate, 0);
  // A day and about 5 % more.
  const long long size_mib = rate * kDiskWarningSeconds * 105 / 100 / (1024 * 1024);
  ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=%1m").arg(size_mib), QStringLiteral("tmpfs"), mount_point.path()}),
            0);
  // Unmounts when the scope ends, even when an ASSERT returns early; declared after the temporary
  // folder, it runs before the folder is removed.
  struct Unmount {
    QString path;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
  } unmount{mount_point.path()};
  // Not made yet: the file system of the nearest folder that is there counts.
  settings.RECORD_WAVEIN_RECORD_PATH = cp949::FromQStringLossy(mount_point.path() + QStringLiteral("/DataVoice/"));

  // A short check interval keeps the waits below short.
  feed->SetDiskCheckInterval(100);
  feed->Start();
  // The empty file system holds about 105 % of the threshold, so no time left is reported.
  EXPECT_FALSE(feed->State().DiskTimeLeft());

  const QString filler = mount_point.filePath(QStringLiteral("filler"));
  {
    QFile f(filler);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray chunk(1024 * 1024, 'x');
    // Writing a tenth of size_mib leaves about 105 % − 10.5 % = 94.5 % of kDiskWarningSeconds
    // free, below the threshold but above half of it, as the checks below expect.
    for (long long i = 0; i < size_mib / 10; ++i) ASSERT_EQ(f.write(chunk), chunk.size());
  }
  ASSERT_TRUE(WaitUntil([&] { return feed->State().DiskTimeLeft().has_value(); }, 3000));
  const auto free = FreeBytes(mount_point.path());
  ASSERT_TRUE(free);
  // Free bytes divided by the rate may drift between the feed's check and this reading, hence the
  // 60-second tolerance.
  EXPECT_NEAR(static_cast<double>(*feed->State().DiskTimeLeft()), static_cast<double>(*free / rate), 60.0);
  EXPECT_LT(*feed->State().DiskTimeLeft(), kDiskWarningSeconds);
  EXPECT_GT(*feed->State().DiskTimeLeft(), kDiskWarningSeconds / 2);
  EXPECT_TRUE(feed->State().Text().contains(QStringLiteral("디스크 공간 부족")));

  // Removing the filler brings the free room back above the threshold, so the warning clears.
  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_TRUE(WaitUntil([&] { return !feed->State().DiskTimeLeft().has_value(); }, 3000));
}

}  // namespace
