// The capture chain under a Recorder: nothing lost while the user-interface thread stalls, the head
// of an automatic take, and the file input behaving like a live line.

#include "recorder/file_input.h"
#include "recorder/take_file_name.h"
#include "recorder/wave_file.h"
#include "recorder_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

QByteArray TakeAudio(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  const int data = all.indexOf("data");
  return data < 0 ? QByteArray() : all.mid(data + 8, static_cast<int>(WaveDataSize(path)));
}

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

TEST_F(RecorderFixture, StallOfTenSecondsOnTheWindowThreadLosesNoSampleOfATake) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->Recording());
  const QString take = recorder->CurrentTakePath();
  // The device's thread delivers blocks at the line's pace, with a pattern that shows any gap.
  QByteArray sent;
  std::mutex sent_mutex;
  std::atomic<bool> stop{false};
  std::thread line([&] {
    std::vector<std::uint8_t> block(2048);
    long long n = 0;
    while (!stop) {
      for (auto& b : block) b = static_cast<std::uint8_t>(n++ % 251);
      input->Push(block);
      {
        std::lock_guard lock(sent_mutex);
        sent.append(Bytes(block));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(186));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(10));  // the window is busy
  long long sent_so_far;
  {
    std::lock_guard lock(sent_mutex);
    sent_so_far = sent.size();
  }
  // Written while the window thread slept: at most the block in flight is missing.
  EXPECT_GE(WaveDataSize(take), sent_so_far - 2048);
  EXPECT_GE(sent_so_far, 2048 * 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop = true;
  line.join();
  // The analyses queued meanwhile are all delivered afterwards, in order.
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == sent.size() / 2048; }));
  recorder->StopPressed();
  EXPECT_EQ(TakeAudio(take), sent);
  EXPECT_EQ(recorder->Chain().Overruns(), 0);
}

TEST_F(RecorderFixture, AutomaticTakeBeginsWhereTheLoudStretchBegan) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 0.5f;
  QObject::connect(recorder.get(), &Recorder::levelChanged, [this] { now += 186; });
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  const std::vector<std::uint8_t> quiet(2048, 128);
  QByteArray loud_sent;
  for (int i = 0; i < 10; ++i) input->Push(quiet);
  int loud_blocks = 0;
  // Loud blocks until the take is scheduled (the stretch must last 500 ms: 3 or 4 blocks).
  while (recorder->PendingAutoAction() != Recorder::AutoAction::kRecord && loud_blocks < 20) {
    const auto loud = Tone8(2048, 700 + 50 * loud_blocks, 100, 2048LL * loud_blocks);
    input->Push(loud);
    loud_sent.append(Bytes(loud));
    ++loud_blocks;
    const long long expected = 10 + loud_blocks;
    ASSERT_TRUE(WaitUntil([&] { return blocks_handled == expected; }));
  }
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  EXPECT_GE(loud_blocks, 3);
  // The half second of the timer goes by on the line before the take starts.
  const auto more = Tone8(2048 * 2, 900, 100);
  input->Push(more);
  loud_sent.append(Bytes(more));
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const auto after = Tone8(2048 * 3, 1100, 100);
  input->Push(after);
  loud_sent.append(Bytes(after));
  recorder->StopPressed();
  // The file holds one quiet block of margin, then every loud block from the first on.
  const QByteArray expected = Bytes(quiet) + loud_sent;
  EXPECT_EQ(TakeAudio(recorder->PlayerFile()), expected);
}

TEST_F(RecorderFixture, TheHeadOfAnAutomaticTakeNeverRepeatsTheEndOfThePreviousTake) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 0.0f;
  settings.sound_level_endtimes = 0.5f;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  // A loud block schedules a take at once (no start delay); the take runs.
  input->Push(Tone8(2048, 700, 100));
  ASSERT_TRUE(WaitUntil([&] { return recorder->PendingAutoAction() == Recorder::AutoAction::kRecord; }));
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const QString first = recorder->CurrentTakePath();
  // Its last block reaches the file but the take ends before the window has seen it (a take
  // split at its maximum length while the caller goes on talking).
  const std::vector<std::uint8_t> tail(2048, 60);
  input->Push(tail);
  recorder->StopCapture(true);
  ASSERT_TRUE(TakeAudio(first).endsWith(Bytes(tail)));
  // Listening again, the line is loud at once: the next take begins with the new sound.
  recorder->StartCapture(false);
  const auto fresh = Tone8(2048, 900, 100);
  input->Push(fresh);
  ASSERT_TRUE(WaitUntil([&] { return recorder->PendingAutoAction() == Recorder::AutoAction::kRecord; }));
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  ASSERT_NE(recorder->CurrentTakePath(), first);
  recorder->StopPressed();
  EXPECT_EQ(TakeAudio(recorder->PlayerFile()), Bytes(fresh));
}

// With nothing showing the levels, blocks gathered and handed over together each count from when
// they were heard: the start delay is sound time, not the moment the batch arrived.
TEST_F(RecorderFixture, BlocksHandedOverTogetherCountFromWhenTheyWereHeard) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 1.0f;
  recorder->SetDisplayShown(false);
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  const std::vector<std::uint8_t> quiet(2048, 128);
  std::vector<std::uint8_t> line;
  for (int i = 0; i < 3; ++i) line.insert(line.end(), quiet.begin(), quiet.end());
  QByteArray loud_sent;
  for (int i = 0; i < 7; ++i) {  // 1.3 s of loud line, heard before the window thread sees any of it
    const auto loud = Tone8(2048, 700 + 50 * i, 100, 2048LL * i);
    line.insert(line.end(), loud.begin(), loud.end());
    loud_sent.append(Bytes(loud));
  }
  const long long first = recorder->Chain().NextBlockSeq();
  now += 10 * 186;  // the clock goes on while the ten blocks are heard
  input->Push(line);
  // All ten are cut before this thread handles any, so they arrive as one batch.
  for (int i = 0; i < 5000 && recorder->Chain().NextBlockSeq() < first + 10; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 10; }));
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord) << "1.3 s of loud sound passes the 1 s start delay";
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  const auto after = Tone8(2048, 1100, 100);
  input->Push(after);
  recorder->StopPressed();
  EXPECT_EQ(TakeAudio(recorder->PlayerFile()), Bytes(quiet) + loud_sent + Bytes(after));
}

// A device delivering at its pace with nothing showing the levels: the window thread is woken
// about once a second, not per block, and a device that stops is still noticed within two seconds.
TEST_F(RecorderFixture, ListeningUnshownWakesOncePerSecondAndStillNoticesADeviceThatStops) {
  recorder->SetClock(SteadyMs);
  settings.sound_auto_recording = 1;
  recorder->SetDisplayShown(false);
  std::vector<qint64> handled;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(recorder.get(), &Recorder::levelChanged, [&] { handled.push_back(clock.elapsed()); });
  recorder->ApplyAudioSettings();
  ASSERT_TRUE(WaitUntil([&] { return input->Started(); }, 2000));
  std::atomic<bool> stop{false};
  std::atomic<qint64> last_push{0};
  std::thread device([&] {
    for (int i = 0; i < 22 && !stop; ++i) {  // about four seconds
      input->Push(Tone8(2048, 1000, 2));
      last_push = clock.elapsed();
      std::this_thread::sleep_for(std::chrono::milliseconds(186));
    }
  });
  const bool lost = WaitUntil([&] { return recorder->InputLost(); }, 10000);
  const qint64 noticed = clock.elapsed();
  stop = true;
  device.join();
  ASSERT_TRUE(lost);
  const qint64 after_last = noticed - last_push.load();
  EXPECT_GE(after_last, 1700) << "a device is given 1.75 s";
  EXPECT_LE(after_last, 2300) << "and noticed within two seconds";
  int turns = 1;  // separate hand-overs: blocks handled more than 50 ms apart
  for (std::size_t i = 1; i < handled.size(); ++i) turns += handled[i] - handled[i - 1] > 50;
  EXPECT_GE(handled.size(), 20u);
  EXPECT_LE(turns, 8) << handled.size() << " blocks handed over in " << turns << " turns";
}

TEST_F(RecorderFixture, TakeByHandHasNoHead) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  recorder->StartCapture(false);
  input->Push(std::vector<std::uint8_t>(2048 * 5, 100));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 5; }));
  recorder->RecordPressed();
  input->Push(std::vector<std::uint8_t>(2048, 140));
  recorder->StopPressed();
  EXPECT_EQ(TakeAudio(recorder->PlayerFile()), QByteArray(2048, static_cast<char>(140)));
}

TEST_F(RecorderFixture, InputVolumeChangesTheFileNotTheLevel) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  std::vector<int> levels;
  QObject::connect(recorder.get(), &Recorder::levelChanged, [&](int level, Recorder::LevelColour) { levels.push_back(level); });
  recorder->RecordPressed();
  const auto tone = Tone8(2048, 700, 64);
  input->Push(tone);
  ASSERT_TRUE(WaitUntil([&] { return levels.size() == 1; }));
  recorder->MicVolumeMoved(8192);
  input->Push(tone);
  ASSERT_TRUE(WaitUntil([&] { return levels.size() == 2; }));
  recorder->StopPressed();
  EXPECT_EQ(levels[0], levels[1]);
  const QByteArray audio = TakeAudio(recorder->PlayerFile());
  ASSERT_EQ(audio.size(), 4096);
  EXPECT_EQ(audio.left(2048), Bytes(tone));
  EXPECT_EQ(static_cast<unsigned char>(audio[2048 + 5]), 128 + (static_cast<int>(tone[5]) - 128) / 2);
}

TEST_F(RecorderFixture, AFileThatCannotGrowIsReportedOncePerTakeAndRecordingGoesOn) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  std::vector<QString> warnings;
  QObject::connect(recorder.get(), &Recorder::warningMessage, [&](const QString& text) { warnings.push_back(text); });
  // A disk that fills up: this process may not grow a file past 10,000 bytes.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  recorder->RecordPressed();
  const QString take = recorder->CurrentTakePath();
  for (int i = 0; i < 10; ++i) input->Push(std::vector<std::uint8_t>(2048, 100));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 10; }));
  const bool reported = WaitUntil([&] { return !warnings.empty(); });
  recorder->StopPressed();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(reported);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("녹음 파일을 저장하지 못했습니다")));
  EXPECT_TRUE(warnings[0].contains(QFileInfo(take).fileName()));
  EXPECT_LE(QFileInfo(take).size(), 10000);

  // The next take has room again and says nothing.
  recorder->RecordPressed();
  input->Push(std::vector<std::uint8_t>(2048, 100));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 11; }));
  recorder->StopPressed();
  QCoreApplication::processEvents();
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(TakeAudio(recorder->PlayerFile()), QByteArray(2048, static_cast<char>(100)));
}

// A folder mounted through FUSE (tests/support/stalling_share.py) whose writes hang in the kernel
// while a flag file exists, like a network share whose server has gone quiet.
class StallingShare {
 public:
  bool Mount(QString* why) {
    QDir().mkpath(dir_.filePath("backing"));
    QDir().mkpath(Folder());
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VM_STALLING_SHARE), dir_.filePath("backing"), Folder(), Flag()});
    if (!process_.waitForStarted()) {
      *why = QStringLiteral("cannot run the FUSE share");
      return false;
    }
    if (!WaitUntil([&] { return Mounted() || process_.state() != QProcess::Running; }, 10000) || !Mounted()) {
      *why = QStringLiteral("the FUSE share did not mount (is /dev/fuse there?)");
      return false;
    }
    return true;
  }
  // Writes hang while on; with `lookups_too`, looking a name up and creating a file hang as well.
  void Stall(bool on, bool lookups_too = false) {
    if (on) {
      QFile flag(Flag());
      flag.open(QIODevice::WriteOnly | QIODevice::Truncate);
      if (lookups_too) flag.write("all");
    } else {
      QFile::remove(Flag());
    }
  }
  QString Folder() const { return dir_.filePath("share"); }
  // What the share shows, behind it (changed here, it changes under the share's clients).
  QString Backing() const { return dir_.filePath("backing"); }
  ~StallingShare() {
    Stall(false);
    if (process_.state() == QProcess::Running) {
      QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), Folder()});
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(2000);
    }
  }

 private:
  QString Flag() const { return dir_.filePath("stall"); }
  bool Mounted() const {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(' ' + Folder().toUtf8() + ' ');
  }
  QTemporaryDir dir_;
  QProcess process_;
};

TEST_F(RecorderFixture, AShareThatStallsForAMinuteLosesNothingAndAnOverrunIsReportedOncePerTake) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  settings.RECORD_WAVEIN_RECORD_PATH = share.Folder().toStdString();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  std::vector<QString> warnings;
  QObject::connect(recorder.get(), &Recorder::warningMessage, [&](const QString& text) { warnings.push_back(text); });
  recorder->RecordPressed();
  const QString take = recorder->CurrentTakePath();
  ASSERT_TRUE(QFileInfo::exists(take));
  QByteArray sent;
  long long n = 0;
  auto push_blocks = [&](long long count) {
    std::vector<std::uint8_t> block(2048);
    for (long long i = 0; i < count; ++i) {
      for (auto& b : block) b = static_cast<std::uint8_t>(n++ % 251);
      input->Push(block);
      sent.append(Bytes(block));
    }
  };
  // The share stops answering; the writer hangs in its first write.
  share.Stall(true);
  push_blocks(1);
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 1; }));
  // A minute of the line while the writer hangs: the ring holds all of it.
  const long long minute_blocks = 11025LL * 60 / 2048 + 1;
  push_blocks(minute_blocks);
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder->Chain().Overruns(), 0);
  EXPECT_TRUE(warnings.empty());
  // Past that the line is lost: said once, by the window's thread, while the writer still hangs.
  push_blocks(20);
  EXPECT_GT(recorder->Chain().Overruns(), 0);
  ASSERT_TRUE(WaitUntil([&] { return !warnings.empty(); }));
  EXPECT_EQ(blocks_handled, 1);
  share.Stall(false);
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled >= 1 + minute_blocks; }, 30000));
  recorder->StopPressed();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("녹음 폴더에 제때 쓰지 못해")));
  EXPECT_TRUE(warnings[0].contains(QFileInfo(take).fileName()));
  // Everything up to the overrun is in the file, in order.
  const QByteArray audio = TakeAudio(take);
  ASSERT_GE(audio.size(), 2048 * (1 + minute_blocks));
  EXPECT_EQ(audio, sent.left(audio.size()));

  // The next take, with the share answering, is written at once and says nothing.
  recorder->RecordPressed();
  push_blocks(3);
  recorder->StopPressed();
  QCoreApplication::processEvents();
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(WaveDataSize(recorder->PlayerFile()), 3 * 2048);
}

// Lifts the share's stall after `ms` whatever happens: a window thread that the stall held would
// otherwise hang the test instead of failing it.
class StallValve {
 public:
  StallValve(StallingShare& share, int ms)
      : thread_([this, &share, ms] {
          std::unique_lock lock(mutex_);
          lifted_changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return lifted_; });
          share.Stall(false);
        }) {}
  ~StallValve() { Lift(); }
  void Lift() {
    {
      std::lock_guard lock(mutex_);
      lifted_ = true;
    }
    lifted_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable lifted_changed_;
  bool lifted_ = false;
  std::thread thread_;
};

// The share stops answering look-ups and creation as a call begins. The take's file is named and
// made on the writer thread: Record comes back at once and the window goes on, the line waits in
// the ring, and once the share answers the file holds every sample from the start and the row
// follows it.
TEST_F(RecorderFixture, AShareThatStallsAtATakesStartHoldsUpNoButtonAndLosesNothing) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  settings.RECORD_WAVEIN_RECORD_PATH = share.Folder().toStdString();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  share.Stall(true, true);
  StallValve valve(share, 15000);
  QElapsedTimer pressed;
  pressed.start();
  recorder->RecordPressed();
  const qint64 record_ms = pressed.elapsed();
  EXPECT_LT(record_ms, 1500) << "Record waited for the share";
  EXPECT_TRUE(recorder->TakeInProgress());
  EXPECT_TRUE(input->Started());
  EXPECT_TRUE(rows.inserted.empty()) << "a row only once its file is there";

  // Twenty seconds of the line while the share stalls; the window's events go on meanwhile.
  QByteArray sent;
  long long n = 0;
  std::vector<std::uint8_t> block(2048);
  constexpr int kBlocks = 108;
  for (int i = 0; i < kBlocks; ++i) {
    for (auto& b : block) b = static_cast<std::uint8_t>(n++ % 251);
    input->Push(block);
    sent.append(Bytes(block));
  }
  bool timer_fired = false;
  QTimer::singleShot(50, [&] { timer_fired = true; });
  EXPECT_TRUE(WaitUntil([&] { return timer_fired; }, 1000));
  WaitUntil([] { return false; }, 1500);
  EXPECT_TRUE(rows.inserted.empty());
  valve.Lift();

  ASSERT_TRUE(WaitUntil([&] { return rows.inserted.size() == 1 && blocks_handled == kBlocks; }, 30000));
  const QString take = recorder->CurrentTakePath();
  EXPECT_EQ(rows.inserted[0].file_name, QFileInfo(take).fileName());
  recorder->StopPressed();
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(TakeAudio(take), sent);
  EXPECT_EQ(rows.completed[0].size, sent.size());
  EXPECT_EQ(recorder->Chain().Overruns(), 0);
}

// The share stalls at a take's start and then cannot make the file (its folder went away meanwhile):
// said once, no row, and Record's take ends as it would have at once.
TEST_F(RecorderFixture, ATakesFileThatFailsAfterAStallIsSaidAndLeavesNoRow) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  ASSERT_TRUE(QDir().mkpath(share.Backing() + QStringLiteral("/calls")));
  settings.RECORD_WAVEIN_RECORD_PATH = (share.Folder() + QStringLiteral("/calls")).toStdString();
  std::vector<QString> warnings;
  QObject::connect(recorder.get(), &Recorder::warningMessage, [&](const QString& text) { warnings.push_back(text); });
  share.Stall(true, true);
  StallValve valve(share, 15000);
  recorder->RecordPressed();
  EXPECT_TRUE(recorder->TakeInProgress());
  ASSERT_TRUE(QDir(share.Backing() + QStringLiteral("/calls")).removeRecursively());
  input->Push(Tone8(2048, 700, 80));
  valve.Lift();
  ASSERT_TRUE(WaitUntil([&] { return !warnings.empty(); }, 10000));
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("녹음 파일을 만들지 못해"))) << warnings[0].toStdString();
  EXPECT_FALSE(recorder->TakeInProgress());
  EXPECT_FALSE(recorder->Recording());
  EXPECT_FALSE(input->Started());
  EXPECT_TRUE(recorder->TransportButtons().record);
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(rows.inserted.empty());
  EXPECT_TRUE(rows.completed.empty());
}

// The share stops answering writes as an automatic take ends: the window goes on, the take ends
// when the call did, and the next call, heard while the share still stalls, is a take of its own
// with its start, not the tail of the first file.
TEST_F(RecorderFixture, AShareThatStallsAtATakesEndPutsNoNextCallIntoItsFile) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  settings.RECORD_WAVEIN_RECORD_PATH = share.Folder().toStdString();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_starttimes = 0;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  ASSERT_TRUE(input->Started());
  constexpr std::size_t kBlock = 2048;
  PushBlocks(3, 0);
  PushBlocks(2, 80);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->TakeInProgress());
  const QString first = recorder->CurrentTakePath();
  ASSERT_TRUE(QFileInfo::exists(first));
  PushBlocks(2, 80);

  // The quiet block past the end delay is analysed, then its write hangs.
  share.Stall(true);
  StallValve valve(share, 15000);
  now += 7001;
  const std::vector<std::uint8_t> next_call = Tone8(static_cast<int>(kBlock), 1200, 90);
  // The next call begins on the device's thread while the share stalls.
  std::thread line([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 5; ++i) input->Push(next_call);
  });
  QElapsedTimer ending;
  ending.start();
  input->Push(Tone8(static_cast<int>(kBlock), 700, 0));
  ASSERT_TRUE(WaitUntil([&] { return !recorder->TakeInProgress(); }, 3000));
  const QDateTime ended_at = QDateTime::currentDateTime();
  EXPECT_LT(ending.elapsed(), 1500) << "the take's end waited for the share";
  line.join();
  WaitUntil([] { return false; }, 1500);
  EXPECT_TRUE(rows.completed.empty()) << "its file is not complete yet";
  valve.Lift();

  ASSERT_TRUE(WaitUntil([&] { return rows.completed.size() == 1; }, 10000));
  EXPECT_LE(rows.completed[0].end, ended_at) << "it ends when the call did, not when the share answered";
  EXPECT_GE(rows.completed[0].end, ended_at.addMSecs(-1500));
  // One quiet block of margin, the loud stretch, the block that ended it; nothing of the next call.
  const QByteArray audio = TakeAudio(first);
  EXPECT_EQ(audio.size(), static_cast<int>(6 * kBlock));
  EXPECT_FALSE(audio.contains(Bytes(next_call)));
  EXPECT_EQ(rows.completed[0].size, static_cast<long long>(6 * kBlock));

  ASSERT_TRUE(WaitUntil([&] { return recorder->PendingAutoAction() == Recorder::AutoAction::kRecord; }, 5000));
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->TakeInProgress());
  const QString second = recorder->CurrentTakePath();
  EXPECT_NE(second, first);
  recorder->StopPressed();
  ASSERT_EQ(rows.completed.size(), 2u);
  QByteArray next_sound;
  for (int i = 0; i < 5; ++i) next_sound.append(Bytes(next_call));
  EXPECT_EQ(TakeAudio(second), next_sound);
}

// Record pressed again while the last take's file still waits for a stalled share: the device is
// opened again without waiting for the writer, and each take gets its own sound once it answers.
TEST_F(RecorderFixture, RecordAgainWhileTheShareStallsAtATakesEndHoldsUpNoButton) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  settings.RECORD_WAVEIN_RECORD_PATH = share.Folder().toStdString();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  const QString first = recorder->CurrentTakePath();
  const std::vector<std::uint8_t> first_call = Tone8(2048, 700, 80);
  PushBlocks(1, 80);
  share.Stall(true);
  StallValve valve(share, 20000);
  const long long stalled_block = recorder->Chain().NextBlockSeq();
  input->Push(first_call);
  ASSERT_TRUE(WaitUntil([&] { return recorder->Chain().NextBlockSeq() > stalled_block; }));

  QElapsedTimer pressed;
  pressed.start();
  recorder->StopPressed();
  recorder->RecordPressed();
  EXPECT_LT(pressed.elapsed(), 1500) << "Stop and Record waited for the share";
  ASSERT_TRUE(recorder->TakeInProgress());
  ASSERT_TRUE(input->Started());
  const std::vector<std::uint8_t> second_call = Tone8(2048, 1200, 90);
  for (int i = 0; i < 3; ++i) input->Push(second_call);
  int slider_maximum = -1;
  QObject::connect(recorder.get(), &Recorder::positionChanged, [&](int, int maximum) { slider_maximum = maximum; });
  valve.Lift();

  ASSERT_TRUE(WaitUntil([&] { return rows.completed.size() == 1 && rows.inserted.size() == 2; }, 15000));
  EXPECT_EQ(slider_maximum, 4096 * 1000 / 11025) << "the completed take's length, as the writer read it";
  const QString second = recorder->CurrentTakePath();
  EXPECT_NE(second, first);
  recorder->StopPressed();
  ASSERT_EQ(rows.completed.size(), 2u);
  QByteArray first_sound;
  for (int i = 0; i < 2; ++i) first_sound.append(Bytes(first_call));
  QByteArray second_sound;
  for (int i = 0; i < 3; ++i) second_sound.append(Bytes(second_call));

  EXPECT_EQ(TakeAudio(first), first_sound);
  EXPECT_EQ(TakeAudio(second), second_sound);
}

// Closing (the window, SIGTERM) during a take while the share does not answer: the take's row is
// not waited for beyond a few seconds, nor the writer, which is left to its file.
TEST_F(RecorderFixture, ClosingWhileTheShareStallsEndsWithinItsBound) {
  StallingShare share;
  QString why;
  ASSERT_TRUE(share.Mount(&why)) << why.toStdString();
  settings.RECORD_WAVEIN_RECORD_PATH = share.Folder().toStdString();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  PushBlocks(2, 80);
  share.Stall(true);
  StallValve valve(share, 20000);
  const long long stalled_block = recorder->Chain().NextBlockSeq();
  input->Push(Tone8(2048, 700, 80));
  ASSERT_TRUE(WaitUntil([&] { return recorder->Chain().NextBlockSeq() > stalled_block; }));
  QElapsedTimer closing;
  closing.start();
  recorder.reset();
  EXPECT_LT(closing.elapsed(), 8000) << "without the bound, closing waits for the share (20 s here)";
  EXPECT_TRUE(rows.completed.empty()) << "its file was never complete";
  valve.Lift();
}

// The maximum length on a real line (the paced file input): the takes are split while the device
// runs, and their files played one after the other are the line, sample for sample.
TEST(TakeSplit, FilesOfASplitTakeJoinedAreTheLine) {
  TempAppFolder folder;
  // Eight seconds of noise: any sample lost or repeated between two files shows.
  const QString line = folder.File("line.wav");
  QByteArray sound(11025 * 8, 0);
  std::uint32_t x = 12345;
  for (char& b : sound) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>((x >> 16) & 0xff);
  }
  {
    WaveWriter w;
    ASSERT_TRUE(w.Create(line, AudioFormat{}, RecordEncoding::kPlain, nullptr));
    ASSERT_TRUE(w.Write(reinterpret_cast<const std::uint8_t*>(sound.constData()), static_cast<std::size_t>(sound.size())));
  }
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_level_stoptimes = 1;
  auto owned_input = std::make_unique<FileInput>(line);
  FileInput* input = owned_input.get();
  Recorder recorder(&settings, std::move(owned_input), std::make_unique<ManualOutput>());
  ListRows rows;
  recorder.SetCallRows(&rows);
  // A clock 25 times as fast as the line: the maximum of a minute comes every 2.4 s of sound.
  const auto t0 = std::chrono::steady_clock::now();
  recorder.SetClock([t0] {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count() * 25);
  });
  recorder.RecordPressed();  // by hand, Auto off: the line starts with the take
  ASSERT_TRUE(WaitUntil([&] { return input->AtEnd(); }, 20000));
  WaitUntil([] { return false; }, 400);  // the last part block of the file arrives
  recorder.StopPressed();
  ASSERT_GE(rows.inserted.size(), 3u);
  ASSERT_EQ(rows.completed.size(), rows.inserted.size());
  QByteArray joined;
  for (std::size_t i = 0; i < rows.inserted.size(); ++i) {
    EXPECT_EQ(rows.completed[i].file_name, rows.inserted[i].file_name);
    const QString path = folder.File(QStringLiteral("DataVoice/") + rows.inserted[i].file_name);
    const QByteArray audio = TakeAudio(path);
    EXPECT_EQ(rows.completed[i].size, audio.size());
    joined.append(audio);
  }
  ASSERT_GE(joined.size(), sound.size());
  EXPECT_TRUE(joined.left(sound.size()) == sound) << "the files joined differ from the line";
  EXPECT_TRUE(input->Opened() == false);
  EXPECT_EQ(recorder.Chain().Overruns(), 0);
}

// Lines sharing a recordings folder: a name found free may be made by another line before this one
// makes it. The file is then made under the next name, and the other line's file is left alone.
TEST(TakeFileNames, ANameTakenBetweenTheLookAndTheMakingIsFollowedByTheNext) {
  TempAppFolder folder;
  const QString dir = folder.File(QStringLiteral("DataVoice/"));
  const QDateTime start(QDate(2026, 12, 17), QTime(9, 30, 0));
  const QString looked = FreeTakeFilePath(dir, start, 1);  // free when looked at
  folder.WriteFile(QStringLiteral("DataVoice/") + QFileInfo(looked).fileName(), "another line's call");
  folder.WriteFile(QStringLiteral("DataVoice/") + QFileInfo(TakeFilePath(dir, start, 1)).fileName().replace(".wav", "_1.wav"),
                   "a third line's call");
  CaptureChain chain;
  chain.Prepare(AudioFormat{}, 1000);
  std::vector<int> asked;
  const auto step = chain.BeginTake(
      [&](int clashes) {
        asked.push_back(clashes);
        return clashes == 0 ? looked : FreeTakeFilePath(dir, start, 1, clashes);
      },
      RecordEncoding::kPlain, std::nullopt);
  ASSERT_TRUE(step->done.get()) << step->error.toStdString();
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(QFileInfo(step->path).fileName(), QStringLiteral("20261217_093000_000001_2.wav"));
  chain.EndTake()->done.get();
  EXPECT_EQ(folder.ReadFile(QStringLiteral("DataVoice/20261217_093000_000001.wav")), "another line's call");
  EXPECT_EQ(WaveDataSize(step->path), 0);
}

// A sink that keeps everything the device delivers.
class Collect : public CaptureSink {
 public:
  void OnCaptured(const std::uint8_t* data, std::size_t bytes) override {
    std::lock_guard lock(mutex);
    got.insert(got.end(), data, data + bytes);
  }
  void OnCaptureHalted() override {}
  std::vector<std::uint8_t> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(got, {});
  }
  std::mutex mutex;
  std::vector<std::uint8_t> got;
};

TEST(FileInputTest, BehavesLikeALiveLine) {
  TempAppFolder folder;
  // Three seconds, each second at its own constant value: 30, 50, 70.
  const QString path = folder.File("line.wav");
  {
    WaveWriter w;
    ASSERT_TRUE(w.Create(path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
    for (int second = 0; second < 3; ++second) {
      std::vector<std::uint8_t> s(11025, static_cast<std::uint8_t>(30 + 20 * second));
      w.Write(s.data(), s.size());
    }
  }
  FileInput in(path);
  Collect sink;
  in.SetSink(&sink);
  QSignalSpy finished(&in, &FileInput::finished);
  in.Open();
  in.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  in.Close();
  const auto first = sink.Take();
  ASSERT_GE(first.size(), 2048u * 2);
  EXPECT_EQ(first.front(), 30);
  EXPECT_EQ(first.size() % 2048, 0u);
  // Nobody listens for a while; the line goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  in.Open();
  in.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  in.Stop();
  const auto second = sink.Take();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), 70);  // 2.3 s into the line, not 0.7 s
  EXPECT_EQ(finished.count(), 0);
  in.Start();
  ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }, 3000));
  EXPECT_TRUE(in.AtEnd());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  in.Close();
  // Past the end the line is silent.
  const auto tail = sink.Take();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), 128);
}

TEST(FileInputTest, MissingFileFailsToOpenWithAMessage) {
  FileInput in(QStringLiteral("/nonexistent/line.wav"));
  try {
    in.Open();
    FAIL() << "opened a missing file";
  } catch (const DeviceError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("입력 파일이 없습니다")));
    EXPECT_TRUE(e.ForGood()) << "a missing line file is not looked for again";
  }
  EXPECT_FALSE(in.Opened());
}

}  // namespace
