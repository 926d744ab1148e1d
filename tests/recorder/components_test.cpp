// Time text, volume stage, take file names and the wave writer and reader.

#include "recorder/take_file_name.h"
#include "recorder/time_text.h"
#include "recorder/volume_stage.h"
#include "recorder/wave_file.h"
#include "recorder_fixture.h"
#include "support/temp_app_folder.h"

#include <QFile>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace {

TEST(TimeToStringTest, Forms) {
  EXPECT_EQ(TimeToString(0), "0:00.000");
  EXPECT_EQ(TimeToString(61005), "1:01.005");
  EXPECT_EQ(TimeToString(59 * 60000 + 59999), "59:59.999");
  EXPECT_EQ(TimeToString(3600000), "1:00:00.000");
  EXPECT_EQ(TimeToString(10 * 3600000LL + 62 * 1000 + 7), "10:01:02.007");
}

TEST(ClockDigitsTest, MinutesAndSeconds) {
  EXPECT_EQ(ClockDigits("1:05.123"), "0105");
  EXPECT_EQ(ClockDigits("12:34.000"), "1234");
  EXPECT_EQ(ClockDigits("1:02:03.004"), "0203");  // from an hour on: minutes and seconds of the hour
  EXPECT_TRUE(ClockDigits("no time").isEmpty());
  EXPECT_TRUE(ClockDigits("1:05").isEmpty());
}

// Volume is held in the range 0 to 32768, and anything outside it is clamped to the nearest end.
TEST(VolumeStageTest, GainLimitsAndSaturation) {
  VolumeStage v;
  v.SetVolume(40000);
  EXPECT_EQ(v.Volume(), 32768);
  v.SetVolume(-5);
  EXPECT_EQ(v.Volume(), 0);
  // With 16384 as unity gain, 8192 halves each sample. An AudioFormat{} is read as unsigned 8-bit,
  // so samples are scaled about 128.
  v.SetVolume(8192);  // half
  std::vector<std::uint8_t> b8 = {128, 228, 28, 255};
  v.Apply(b8.data(), b8.size(), AudioFormat{});
  // Worked through: 228 is +100 and becomes +50, giving 178; 28 is -100 and becomes 78; 255 is
  // +127 and becomes 63, giving 191.
  EXPECT_EQ(b8, (std::vector<std::uint8_t>{128, 178, 78, 191}));
  // At 32768, 20000 doubles to 40000 and is clipped to 32767, while -20000 is clipped to -32768.
  v.SetVolume(32768);  // double, saturating
  std::vector<std::int16_t> s = {1000, 20000, -20000};
  v.Apply(s.data(), s.size());
  EXPECT_EQ(s, (std::vector<std::int16_t>{2000, 32767, -32768}));
  // At exactly unity (16384), bytes come back untouched even when they lie far from 128.
  v.SetVolume(16384);
  std::vector<std::uint8_t> unchanged = {1, 2, 3};
  v.Apply(unchanged.data(), unchanged.size(), AudioFormat{});
  EXPECT_EQ(unchanged, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TakeFileNameTest, NameFromTimeAndCounterAndNeverAnExistingFile) {
  TempAppFolder folder;
  const QString dir = folder.File(QStringLiteral("DataVoice"));
  const QDateTime t(QDate(2015, 8, 1), QTime(14, 30, 5));
  // The name is date, time and a six-digit counter, joined by underscores, inside the given
  // folder.
  EXPECT_EQ(TakeFilePath(dir, t, 3), dir + "/20150801_143005_000003.wav");
  // A trailing slash on the folder is not doubled, and counter 10001 gives the same 000001 as
  // counter 1.
  EXPECT_EQ(TakeFilePath(dir + "/", t, 10001), dir + "/20150801_143005_000001.wav");
  // The 10001st take of the same second finds the first one's file and takes the next free name.
  folder.WriteFile(QStringLiteral("DataVoice/20150801_143005_000001.wav"), "first");
  // With both the bare name and its _1 variant present, the free name search must step on to _2.
  folder.WriteFile(QStringLiteral("DataVoice/20150801_143005_000001_1.wav"), "second");
  EXPECT_EQ(FreeTakeFilePath(dir, t, 10001), dir + "/20150801_143005_000001_2.wav");
  // The existing file keeps its contents, so finding a free name never overwrites.
  EXPECT_EQ(folder.ReadFile(QStringLiteral("DataVoice/20150801_143005_000001.wav")), "first");
}

struct WavInfo {
  SF_INFO info{};
  bool ok = false;
};
// Opens the file with libsndfile in read mode only to fill SF_INFO, then closes it; ok stays false
// when the open fails.
WavInfo Inspect(const QString& path) {
  WavInfo w;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &w.info);
  w.ok = f != nullptr;
  if (f) sf_close(f);
  return w;
}

TEST(WaveWriterTest, PlainKeepsTheCaptureFormatByteForByte) {
  TempAppFolder folder;
  const QString path = folder.File("plain.wav");
  WaveWriter w;
  ASSERT_TRUE(w.Create(path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
  // At the default format, 11025 bytes of 8-bit mono is one second, which matches the frame count
  // checked below.
  const auto tone = Tone8(11025, 440, 60);
  // Odd pieces on purpose.
  w.Write(tone.data(), 1000);
  w.Write(tone.data() + 1000, tone.size() - 1000);
  w.Close();
  const WavInfo i = Inspect(path);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  EXPECT_EQ(i.info.samplerate, 11025);
  EXPECT_EQ(i.info.frames, 11025);
  EXPECT_EQ(WaveDataSize(path), 11025);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  // The data chunk's payload starts 8 bytes after its "data" id, past the 4-byte size field, and
  // must equal the input exactly.
  EXPECT_EQ(all.mid(all.indexOf("data") + 8, 11025), QByteArray(reinterpret_cast<const char*>(tone.data()), 11025));
}

TEST(WaveWriterTest, CompressedIsGsm610At8000HzMono) {
  TempAppFolder folder;
  const QString path = folder.File("gsm.wav");
  WaveWriter w;
  ASSERT_TRUE(w.Create(path, AudioFormat{22050, 16, 2}, RecordEncoding::kGsm610, nullptr));
  // A 16-bit stereo frame is 4 bytes, so this is 22050 * 4 * 2 = 176400 bytes.
  std::vector<std::uint8_t> pcm(22050 * 4 * 2, 0);  // two seconds of stereo silence
  w.Write(pcm.data(), pcm.size());
  w.Close();
  const WavInfo i = Inspect(path);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.info.format, SF_FORMAT_WAV | SF_FORMAT_GSM610);
  EXPECT_EQ(i.info.samplerate, 8000);
  EXPECT_EQ(i.info.channels, 1);
  // Two seconds at 8000 Hz is 16000 frames; the 400-frame margin covers resampling and padding of
  // the last block.
  EXPECT_NEAR(static_cast<double>(i.info.frames), 16000, 400);
  // Format tag 49 in the fmt chunk, data in whole blocks of 65 bytes.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray head = f.read(64);
  const int fmt = head.indexOf("fmt ");
  ASSERT_GE(fmt, 0);
  // The format tag is the first field after the 4-byte id and the 4-byte size, hence offset +8.
  EXPECT_EQ(static_cast<unsigned char>(head[fmt + 8]), 49);
  EXPECT_EQ(WaveDataSize(path) % 65, 0);
  // GSM 6.10 in WAV packs 320 samples into 65 bytes, so 16000 / 320 = 50 blocks, or 3250 bytes.
  EXPECT_NEAR(static_cast<double>(WaveDataSize(path)), 2 * 1625, 100);
}

TEST(WaveWriterTest, NeverReplacesAnExistingFile) {
  TempAppFolder folder;
  folder.WriteFile("taken.wav", "keep me");
  WaveWriter w;
  QString error;
  EXPECT_FALSE(w.Create(folder.File("taken.wav"), AudioFormat{}, RecordEncoding::kPlain, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(folder.ReadFile("taken.wav"), "keep me");
  // A folder that does not exist is not created, so Create fails.
  EXPECT_FALSE(w.Create(folder.File("no/such/folder/x.wav"), AudioFormat{}, RecordEncoding::kPlain, &error));
}

TEST(WaveWriterTest, HeaderIsCurrentWhileTheFileGrows) {
  // What a program killed in the middle of a take leaves: the file as it is on disk while open.
  for (RecordEncoding e : {RecordEncoding::kPlain, RecordEncoding::kGsm610}) {
    TempAppFolder folder;
    const QString path = folder.File("growing.wav");
    WaveWriter w;
    ASSERT_TRUE(w.Create(path, AudioFormat{}, e, nullptr));
    const auto tone = Tone8(11025 * 3, 300, 50);
    // The file is written in 2048-byte pieces and not closed, so only a header kept current during
    // writing passes the check below.
    for (std::size_t at = 0; at < tone.size(); at += 2048) w.Write(tone.data() + at, std::min<std::size_t>(2048, tone.size() - at));
    ASSERT_TRUE(QFile::copy(path, folder.File("left.wav")));
    const WavInfo i = Inspect(folder.File("left.wav"));
    ASSERT_TRUE(i.ok);
    // For GSM the frames are counted at 8000 Hz, so two seconds is 16000 frames, compared with
    // 22050 for plain.
    EXPECT_GE(i.info.frames, (e == RecordEncoding::kPlain ? 11025 : 8000) * 2) << static_cast<int>(e);
    w.Close();
  }
}

TEST(WaveReaderTest, LengthSeekAndRead) {
  TempAppFolder folder;
  const QString path = folder.File("r.wav");
  WaveWriter w;
  ASSERT_TRUE(w.Create(path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
  const auto tone = Tone8(11025 * 2, 300, 50);
  w.Write(tone.data(), tone.size());
  w.Close();
  WaveReader r;
  ASSERT_TRUE(r.Open(path));
  // 22050 frames at 11025 Hz is 2000 ms.
  EXPECT_EQ(r.LengthMs(), 2000);
  ASSERT_TRUE(r.SeekMs(1500));
  // 1500 ms is frame 16537.5, truncated to 16537; reading the position back truncates again.
  EXPECT_EQ(r.PositionMs(), 1499);  // frame 16537 is 1499.9 ms in
  std::vector<std::int16_t> buf(11025);
  // Although the buffer holds 11025 frames, only the 5513 frames left before the end are returned,
  // as 16-bit samples.
  EXPECT_EQ(r.ReadFrames(buf.data(), 11025), 22050 - 16537);
  EXPECT_FALSE(r.Open(folder.File("missing.wav")));
  // A missing file gives a data size of -1 rather than 0.
  EXPECT_EQ(WaveDataSize(folder.File("missing.wav")), -1);
}

}  // namespace
