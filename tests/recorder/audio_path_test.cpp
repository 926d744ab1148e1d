// The real audio path: PortAudio against the project's own test sound server (a user-space
// PulseAudio whose default input plays a file and whose default output can be recorded).

#include "recorder/portaudio_devices.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "fake_devices.h"
#include "recorder_fixture.h"
#include "support/audio/test_sound_server.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Start and end (ms) of the stretch where |sample| exceeds `threshold`.
std::pair<long long, long long> LoudSpan(const QString& path, double threshold) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return {-1, -1};
  std::vector<float> s(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, s.data(), info.frames);
  sf_close(f);
  long long first = -1, last = -1;
  for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(info.channels)) {
    if (std::fabs(s[i]) > threshold) {
      const long long frame = static_cast<long long>(i) / info.channels;
      if (first < 0) first = frame;
      last = frame;
    }
  }
  if (first < 0) return {-1, -1};
  return {first * 1000 / info.samplerate, last * 1000 / info.samplerate};
}

// Milliseconds of `path` holding loud sound, counted in 10 ms windows: a stretch played twice adds
// to it, a dropout of the sound server under load (a gap inside the span) does not.
long long LoudMs(const QString& path, double threshold) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return -1;
  std::vector<float> s(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, s.data(), info.frames);
  sf_close(f);
  const long long window = info.samplerate / 100;
  long long loud_windows = 0;
  for (long long w = 0; (w + 1) * window <= info.frames; ++w) {
    bool loud = false;
    for (long long k = w * window; k < (w + 1) * window && !loud; ++k)
      loud = std::fabs(s[static_cast<std::size_t>(k * info.channels)]) > threshold;
    loud_windows += loud;
  }
  return loud_windows * 10;
}

class AudioPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  }
  TestSoundServer server;
  TempAppFolder folder;
};

TEST_F(AudioPathTest, CaptureRecordsATakeOfAToneFromTheDefaultInput) {
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;  // plain: the capture format as it came
  settings.RECORD_WAVEIN_DEVICEID = -1;
  Recorder recorder(&settings, std::make_unique<PortAudioInput>(), std::make_unique<PortAudioOutput>());
  std::vector<int> levels;
  QObject::connect(&recorder, &Recorder::levelChanged, [&](int level, Recorder::LevelColour) { levels.push_back(level); });
  recorder.ApplyAudioSettings();
  ASSERT_EQ(recorder.Input()->DeviceID(), -1);  // the default input, kept as -1
  ASSERT_EQ(settings.RECORD_WAVEIN_DEVICEID, -1);
  const QString tone = folder.File("tone.wav");
  ASSERT_TRUE(test_sounds::Tone(tone, 2.0, 1000, 0.5));

  recorder.RecordPressed();
  ASSERT_TRUE(recorder.Input()->Started());
  ASSERT_TRUE(WaitUntil([&] { return levels.size() >= 3; }, 10000));  // the device delivers blocks
  server.FeedAsync(tone);
  server.WaitFeed();
  WaitUntil([] { return false; }, 600);  // the tail of the tone through the server
  recorder.StopPressed();
  const QString take = recorder.PlayerFile();
  ASSERT_FALSE(take.isEmpty());
  const auto [from, to] = LoudSpan(take, 0.2);
  ASSERT_GE(from, 0) << "no tone in the take";
  EXPECT_NEAR(static_cast<double>(to - from), 2000.0, 150.0);
  // A 1000 Hz tone at half scale lies between bands 92 and 93: about 0.54 * 16384 spread over a few
  // bands, whose mean over 512 bands is well above the start level; silence is far below the end level.
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 40);
  EXPECT_LT(levels.front(), 7);
  EXPECT_EQ(recorder.Chain().Overruns(), 0);
}

TEST_F(AudioPathTest, PlaybackOfATakeReachesTheOutputWholeIncludingItsEnd) {
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.waveout_volume = 16384;  // unchanged gain
  settings.RECORD_WAVEOUT_DEVICEID = -1;
  auto in = std::make_unique<ManualInput>();
  ManualInput* input = in.get();
  Recorder recorder(&settings, std::move(in), std::make_unique<PortAudioOutput>());
  recorder.ApplyAudioSettings();
  // A take of two seconds of tone that ends at full level: a cut end would show.
  recorder.RecordPressed();
  input->Push(Tone8(11025 * 2, 700, 80));
  recorder.StopPressed();
  ASSERT_TRUE(recorder.TransportButtons().play);
  QSignalSpy stopped(recorder.Output(), &WaveOutput::stopped);
  const QString heard = folder.File("heard.wav");
  ASSERT_TRUE(server.StartTap(heard));
  WaitUntil([] { return false; }, 300);
  recorder.PlayPressed();
  ASSERT_TRUE(recorder.Output()->Started());
  ASSERT_TRUE(WaitUntil([&] { return stopped.count() > 0; }, 10000));
  // The end is reported only once it has been played: what the tap holds now is all there will be.
  server.StopTap();
  const auto [from, to] = LoudSpan(heard, 0.2);
  ASSERT_GE(from, 0) << "nothing reached the output";
  EXPECT_GE(to - from, 2000 - 30) << "the last part of the playback was cut";
  // Less than one 186 ms block over: a block played twice shows, the server's jitter does not.
  EXPECT_LE(LoudMs(heard, 0.2), 2000 + 90) << "more was played than the take holds";
  EXPECT_EQ(recorder.TransportButtons(), (Recorder::Buttons{true, true, true, false, false}));

  // Play again: the take from its beginning, not from the end where the first playback left it.
  const QString again = folder.File("heard_again.wav");
  ASSERT_TRUE(server.StartTap(again));
  WaitUntil([] { return false; }, 300);
  recorder.PlayPressed();
  ASSERT_TRUE(WaitUntil([&] { return stopped.count() > 1; }, 10000));
  server.StopTap();
  const auto [again_from, again_to] = LoudSpan(again, 0.2);
  ASSERT_GE(again_from, 0) << "the second playback was silent";
  EXPECT_GE(again_to - again_from, 2000 - 30);
  EXPECT_LE(LoudMs(again, 0.2), 2000 + 90);
}

// The sound server hangs (stopped where it is) during a playback: Stop comes back within its bound
// although the output stream's stop is stuck, and once the server goes on the take plays again.
TEST_F(AudioPathTest, StoppingAPlaybackWithTheSoundServerHungComesBackWithinItsBound) {
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.RECORD_WAVEOUT_DEVICEID = -1;
  auto in = std::make_unique<ManualInput>();
  ManualInput* input = in.get();
  Recorder recorder(&settings, std::move(in), std::make_unique<PortAudioOutput>());
  recorder.ApplyAudioSettings();
  recorder.RecordPressed();
  input->Push(Tone8(11025 * 4, 700, 80));
  recorder.StopPressed();
  QSignalSpy stopped(recorder.Output(), &WaveOutput::stopped);
  recorder.PlayPressed();
  ASSERT_TRUE(recorder.Output()->Started());
  ASSERT_TRUE(WaitUntil([&] { return recorder.Output()->Position() >= 500; }, 5000));

  ASSERT_TRUE(server.Freeze());
  QElapsedTimer stop;
  stop.start();
  recorder.StopPressed();
  const qint64 stop_ms = stop.elapsed();
  std::printf("Stopping a playback with the sound server hung: %lld ms\n", static_cast<long long>(stop_ms));
  EXPECT_LT(stop_ms, 3000);
  EXPECT_FALSE(recorder.Output()->Started());
  EXPECT_EQ(stopped.count(), 1);
  ASSERT_TRUE(server.Thaw());

  recorder.PlayPressed();
  ASSERT_TRUE(recorder.Output()->Started());
  ASSERT_TRUE(WaitUntil([&] { return stopped.count() > 1; }, 10000)) << "the take did not play to its end again";
}

TEST_F(AudioPathTest, AStoredDeviceThatHasGoneFallsBackToTheDefaultDeviceAndSaysSoOnce) {
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.RECORD_WAVEIN_DEVICEID = 3;  // unplugged since the last run
  settings.RECORD_WAVEIN_DEVICENAME = std::string("USB Line Adapter");
  settings.sound_auto_recording = 1;
  settings.sound_level_endtimes = 1.0f;
  Recorder recorder(&settings, std::make_unique<PortAudioInput>(), std::make_unique<ManualOutput>());
  std::vector<QString> notices, boxes, takes;
  QObject::connect(&recorder, &Recorder::inputDeviceNotice, [&](const QString& text, bool) { notices.push_back(text); });
  QObject::connect(&recorder, &Recorder::errorMessage, [&](const QString& text) { boxes.push_back(text); });
  QObject::connect(&recorder, &Recorder::takeEnded,
                   [&](const QString& path, const QDateTime&, const QDateTime&, long long) { takes.push_back(path); });
  recorder.ApplyAudioSettings();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Input()->Started(); }, 5000)) << "Auto is on and nothing listens";
  const QString tone = folder.File("call.wav");
  ASSERT_TRUE(test_sounds::Tone(tone, 2.0, 900, 0.5));
  for (int call = 0; call < 2; ++call) {
    server.FeedAsync(tone);
    ASSERT_TRUE(WaitUntil([&] { return takes.size() > static_cast<std::size_t>(call) && recorder.Input()->Started(); }, 8000));
  }
  EXPECT_GE(WaveDataSize(takes[0]), 11025 * 2);
  ASSERT_EQ(notices.size(), 1u) << "said once, not at every reopening";
  EXPECT_TRUE(notices[0].contains(QStringLiteral("USB Line Adapter"))) << notices[0].toStdString();
  EXPECT_TRUE(boxes.empty());
  // The choice is kept for the day the device is back.
  recorder.StoreDeviceSettings();
  EXPECT_EQ(settings.RECORD_WAVEIN_DEVICEID, 3);
  EXPECT_EQ(settings.RECORD_WAVEIN_DEVICENAME.text(), QStringLiteral("USB Line Adapter"));
}

TEST_F(AudioPathTest, WhichDeviceOpensForANumberAndAName) {
  struct Case {
    int id;
    QString name;
    QString stands_in_for;  // empty: the chosen device itself opens
  };
  const QStringList names = audio_devices::InputNames();
  ASSERT_FALSE(names.isEmpty());
  const Case cases[] = {
      {-1, QString(), QString()},
      {0, names[0], QString()},
      {99, names[0], QString()},  // found by its name although its number changed
      {99, QString(), QStringLiteral("99번 장치")},
      {0, QStringLiteral("USB Line Adapter"), QStringLiteral("USB Line Adapter")},
  };
  for (const Case& c : cases) {
    PortAudioInput input;
    input.SelectDevice(c.id, c.name);
    ASSERT_NO_THROW(input.Open()) << c.id;
    EXPECT_EQ(input.FallbackFrom(), c.stands_in_for) << c.id << " " << c.name.toStdString();
    EXPECT_EQ(input.DeviceID(), c.id);
    input.Close();
  }
}

}  // namespace
