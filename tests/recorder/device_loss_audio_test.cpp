// A lost input device on the real audio path: PortAudio against the project's test sound server,
// whose capture source is unplugged and plugged in again, or which is restarted.

#include "recorder/portaudio_devices.h"
#include "recorder/recorder.h"
#include "fake_devices.h"
#include "recorder_fixture.h"
#include "support/audio/test_sound_server.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class DeviceLossAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    settings = DefaultAppSettings();
    settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
    settings.RECORD_WAVEIN_DEVICEID = -1;  // the system's default input
    settings.sound_auto_recording = 1;
    settings.sound_level_endtimes = 1.0f;
    recorder = std::make_unique<Recorder>(&settings, std::make_unique<PortAudioInput>(), std::make_unique<ManualOutput>());
    recorder->SetCallRows(&rows);
    QObject::connect(recorder.get(), &Recorder::inputDeviceNotice,
                     [this](const QString& text, bool problem) { notices.push_back({text, problem}); });
    QObject::connect(recorder.get(), &Recorder::errorMessage, [this](const QString& text) { boxes.push_back(text); });
    QObject::connect(recorder.get(), &Recorder::takeEnded,
                     [this](const QString& path, const QDateTime&, const QDateTime&, long long) { takes.push_back(path); });
    recorder->ApplyAudioSettings();
    ASSERT_TRUE(WaitUntil([&] { return recorder->Input()->Started(); }, 5000));
    EXPECT_EQ(settings.RECORD_WAVEIN_DEVICEID, -1) << "the default device stays -1";
  }
  void TearDown() override { recorder.reset(); }

  // A call after the device is back: a tone of two seconds gives one take holding it.
  void ExpectALaterCallRecorded() {
    const std::size_t before = takes.size();
    const QString tone = folder.File(QStringLiteral("call.wav"));
    ASSERT_TRUE(test_sounds::Tone(tone, 2.0, 800, 0.5));
    server.FeedAsync(tone);  // the events go on meanwhile, as on a real line
    ASSERT_TRUE(WaitUntil([&] { return takes.size() > before; }, 8000)) << "the call after the device came back was not recorded";
    EXPECT_GE(WaveDataSize(takes.back()), 11025 * 2);
  }

  TestSoundServer server;
  TempAppFolder folder;
  AppSettings settings;
  ListRows rows;
  std::unique_ptr<Recorder> recorder;
  std::vector<std::pair<QString, bool>> notices;
  std::vector<QString> boxes;
  std::vector<QString> takes;
};

TEST_F(DeviceLossAudio, UnpluggedDuringATakeTheTakeIsCompletedAndALaterCallIsRecorded) {
  const QString long_call = folder.File(QStringLiteral("long.wav"));
  ASSERT_TRUE(test_sounds::Tone(long_call, 30.0, 600, 0.5));
  server.FeedAsync(long_call);
  ASSERT_TRUE(WaitUntil([&] { return recorder->TakeInProgress(); }, 5000));
  WaitUntil([] { return false; }, 1500);
  const QDateTime unplugged = QDateTime::currentDateTime();
  ASSERT_TRUE(server.UnplugCaptureSource());
  ASSERT_TRUE(WaitUntil([&] { return !recorder->TakeInProgress(); }, 2500)) << "the take was not ended within 2 s";
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_LE(rows.completed[0].end, unplugged.addMSecs(500));
  EXPECT_GE(rows.completed[0].end, unplugged.addMSecs(-1000));
  EXPECT_EQ(rows.completed[0].size, WaveDataSize(takes.at(0)));
  EXPECT_GE(rows.completed[0].size, 11025);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].second);

  ASSERT_TRUE(server.PlugCaptureSource());
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost() && recorder->Input()->Started(); }, 8000));
  WaitUntil([] { return false; }, 500);
  ExpectALaterCallRecorded();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_FALSE(notices[1].second);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceLossAudio, TheSoundServerRestartedIsNoticedRetriedAndListenedToAgain) {
  server.Stop();
  ASSERT_TRUE(WaitUntil([&] { return recorder->InputLost(); }, 2500));
  WaitUntil([] { return false; }, 3500);  // attempts after 1 s and 3 s find no server
  EXPECT_TRUE(recorder->InputLost());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !recorder->InputLost() && recorder->Input()->Started(); }, 10000));
  WaitUntil([] { return false; }, 500);
  ExpectALaterCallRecorded();
  ASSERT_EQ(notices.size(), 2u) << "one line when it goes, one when it is back";
  EXPECT_TRUE(boxes.empty());
}

// A sound server that hangs (stopped where it is): the sound library's stop of the stream does not
// return. Stop, and closing the recorder during a take, each come back within their bound, the
// take completed; once the server goes on, a call is recorded on a new stream.
TEST_F(DeviceLossAudio, StopAndCloseWithTheSoundServerHungComeBackWithinTheirBound) {
  const QString long_call = folder.File(QStringLiteral("long.wav"));
  ASSERT_TRUE(test_sounds::Tone(long_call, 30.0, 600, 0.5));
  const auto take_under_way = [&] {
    recorder->RecordPressed();
    ASSERT_TRUE(recorder->TakeInProgress());
    server.FeedAsync(long_call);
    const QString path = recorder->CurrentTakePath();
    ASSERT_TRUE(WaitUntil([&] { return WaveDataSize(path) >= 11025; }, 5000)) << "no sound reached the take";
  };
  const auto timed = [](const auto& action) {
    QElapsedTimer t;
    t.start();
    action();
    return t.elapsed();
  };

  take_under_way();
  ASSERT_TRUE(server.Freeze());
  const qint64 stop_ms = timed([&] { recorder->StopPressed(); });
  std::printf("Stop with the sound server hung: %lld ms\n", static_cast<long long>(stop_ms));
  EXPECT_LT(stop_ms, 3000);
  EXPECT_FALSE(recorder->TakeInProgress());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_GE(rows.completed[0].size, 11025);
  ASSERT_TRUE(server.Thaw());

  take_under_way();
  ASSERT_TRUE(server.Freeze());
  // What closing the window and SIGTERM do.
  const qint64 close_ms = timed([&] { recorder->Shutdown(); });
  std::printf("Closing during a take with the sound server hung: %lld ms\n", static_cast<long long>(close_ms));
  EXPECT_LT(close_ms, 3000);
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_GE(rows.completed[1].size, 11025);
  EXPECT_EQ(rows.completed[1].size, WaveDataSize(takes.at(1)));
  ASSERT_TRUE(server.Thaw());
}

}  // namespace
