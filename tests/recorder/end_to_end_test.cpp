// The engine end to end: sound from a WAV file through the live-line file input, voice activation
// on the real clock and timers, takes written to files, and their rows in a real embedded database.

#include "callrows/db_call_rows.h"
#include "config/date_time.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/file_input.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "fake_devices.h"
#include "recorder_fixture.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace {

// One table row as read back; the field order matches the column order of the SELECT in Rows, and
// size comes from RECFILESIZE.
struct Row {
  std::string oid, inout, stime, etime, recfile;
  long long size;
};

// Reads every row of VESPERMALLOW sorted by OID, taking columns by position 0 to 5, so a test can
// index the first and later takes in OID order.
std::vector<Row> Rows(db::Database& database) {
  db::Query q(database);
  q.SetSQL("SELECT OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE FROM VESPERMALLOW ORDER BY OID");
  q.Exec();
  std::vector<Row> rows;
  for (; !q.Eof(); q.Next()) {
    rows.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(),
                    q.FieldAt(3).AsString(), q.FieldAt(4).AsString(), q.FieldAt(5).AsInteger()});
  }
  return rows;
}

// The parameter is the record format: 1 should give GSM 6.10 at 8000 Hz and 0 plain unsigned 8-bit
// at 11025 Hz, as the checks below expect.
class EndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(EndToEnd, SpeechBetweenSilencesGivesOneTakeThatBeginsWithTheFirstWord) {
  const int record_format = GetParam();
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  DbCallRows rows(dm.fdbTel);
  ASSERT_TRUE(rows.IsOpen());

  // The line file holds 3 s of silence, the spoken sentence, then 10 s of silence; speech_at and
  // speech_ms report where the speech lies.
  const QString line = tdb.folder().File(QStringLiteral("line.wav"));
  long long speech_at = 0, speech_ms = 0;
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(line, 3.0, QStringLiteral("Hello, I am calling about my order number seven."),
                                                10.0, &speech_at, &speech_ms));
  ASSERT_GT(speech_ms, 1500);

  AppSettings settings = DefaultAppSettings();
  settings.sound_auto_recording = 1;
  settings.RECORD_WAVEOUT_RECORD_FORMAT = record_format;
  auto input = std::make_unique<FileInput>(line);
  // The pointer is taken before the move so that the finished signal can still be connected once
  // the recorder owns the input.
  FileInput* file_input = input.get();
  Recorder recorder(&settings, std::move(input), std::make_unique<ManualOutput>());
  recorder.SetCallRows(&rows);
  bool finished = false;
  QObject::connect(file_input, &FileInput::finished, [&] { finished = true; });
  std::vector<QString> ended;
  QObject::connect(&recorder, &Recorder::takeEnded,
                   [&](const QString& path, const QDateTime&, const QDateTime&, long long) { ended.push_back(path); });

  const QDateTime before = QDateTime::currentDateTime();
  recorder.ApplyAudioSettings();
  // All three must hold: the file has been read to its end, a take has ended, and nothing is being
  // recorded any more. The 40 s bound leaves room over the roughly 13 s and more of sound.
  ASSERT_TRUE(WaitUntil([&] { return finished && !ended.empty() && !recorder.Recording(); }, 40000));
  const QDateTime after = QDateTime::currentDateTime();
  recorder.Shutdown();

  const QStringList files = QDir(tdb.folder().File(QStringLiteral("DataVoice"))).entryList(QDir::Files);
  // Exactly one file means the speech between the two silences made a single take.
  ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
  const QString take = tdb.folder().File(QStringLiteral("DataVoice/")) + files[0];
  EXPECT_EQ(ended, std::vector<QString>{take});

  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(take).constData(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  if (record_format == 1) {
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_GSM610);
    EXPECT_EQ(info.samplerate, 8000);
  } else {
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(info.samplerate, 11025);
  }
  EXPECT_EQ(info.channels, 1);
  // The file begins just before the first word (one block of margin, about 186 ms), and holds the
  // speech and then the quiet stretch of the end delay.
  const long long first_loud = test_sounds::FirstLoudMs(take, 0.05);
  ASSERT_GE(first_loud, 0);
  EXPECT_LE(first_loud, 450) << "the file begins after the first word";
  EXPECT_GE(first_loud, 20) << "the file begins inside the first word";
  // Length from frames and rate: for example, 121275 frames at 11025 Hz is 11000 ms.
  const long long length_ms = info.frames * 1000 / info.samplerate;
  // The expected length is the lead-in before the first word, plus the speech, plus the 7000 ms
  // quiet stretch. With first_loud 200 and speech_ms 2500, it must lie between 9400 and 10900 ms.
  EXPECT_GE(length_ms, first_loud + speech_ms + 7000 - 300);
  EXPECT_LE(length_ms, first_loud + speech_ms + 7000 + 1200);

  const std::vector<Row> all = Rows(dm.fdbTel);
  ASSERT_EQ(all.size(), 1u);
  const Row& row = all[0];
  EXPECT_EQ(row.inout, cp949::FromQStringLossy(QStringLiteral("수신")));
  EXPECT_EQ(row.recfile, files[0].toStdString());
  EXPECT_EQ(row.size, WaveDataSize(take));
  EXPECT_GT(row.size, 0);
  // The OID is 20 characters, and from index 13 it must read ":000001".
  EXPECT_EQ(row.oid.size(), 20u);
  EXPECT_EQ(row.oid.substr(13), ":000001");
  const QDateTime stime = QDateTime::fromString(QString::fromStdString(row.stime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QDateTime etime = QDateTime::fromString(QString::fromStdString(row.etime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  ASSERT_TRUE(stime.isValid() && etime.isValid());
  // The stored times have whole-second resolution, so each bound allows one second either way.
  EXPECT_GE(stime, before.addSecs(-1));
  EXPECT_LE(etime, after.addSecs(1));
  // Started after the silence and the start delay, ended after the quiet stretch.
  EXPECT_NEAR(static_cast<double>(stime.secsTo(etime)), (speech_ms + 7000) / 1000.0, 2.0);
}

// Gives the two instances readable names instead of the raw parameter values.
INSTANTIATE_TEST_SUITE_P(Formats, EndToEnd, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 1 ? "Gsm610" : "Plain"; });

TEST(EndToEndNames, The10001stTakeDoesNotOverwriteTheFirst) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  DbCallRows rows(dm.fdbTel);
  ASSERT_TRUE(rows.IsOpen());
  AppSettings settings = DefaultAppSettings();
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  auto in = std::make_unique<ManualInput>();
  ManualInput* input = in.get();
  Recorder recorder(&settings, std::move(in), std::make_unique<ManualOutput>());
  const QDateTime fixed(QDate(2015, 8, 1), QTime(14, 30, 5));
  // A fixed wall clock gives every take the same time prefix, so the names can only differ by what
  // follows it.
  recorder.SetWallClock([&] { return fixed; });
  // Each take records one 2048-byte block of a single value and returns the file the player is set
  // to, which is the take just written.
  auto take = [&](std::uint8_t value) {
    recorder.RecordPressed();
    input->Push(std::vector<std::uint8_t>(2048, value));
    recorder.StopPressed();
    return recorder.PlayerFile();
  };
  recorder.SetCallRows(&rows);
  const QString first = take(10);
  EXPECT_TRUE(first.endsWith(QStringLiteral("/20150801_143005_000001.wav")));
  // With no rows attached, the 9999 takes in between leave the table at two rows.
  recorder.SetCallRows(nullptr);  // the takes between need no rows
  for (int i = 2; i <= 10000; ++i) take(20);
  recorder.SetCallRows(&rows);
  const QString last = take(30);
  EXPECT_EQ(recorder.FileCounter(), 10001);
  // The 10001st take reuses the first take's name part and must get a "_1" suffix instead of
  // replacing that file.
  EXPECT_TRUE(last.endsWith(QStringLiteral("/20150801_143005_000001_1.wav"))) << last.toStdString();
  QFile f(first);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The last byte is still 10 and not 30, so the 10001st take did not write over the first file.
  EXPECT_EQ(static_cast<unsigned char>(f.readAll().back()), 10);  // still the first take's sound
  const std::vector<Row> all = Rows(dm.fdbTel);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].recfile, "20150801_143005_000001.wav");
  EXPECT_EQ(all[1].recfile, "20150801_143005_000001_1.wav");
  EXPECT_EQ(all[0].size, 2048);
  EXPECT_EQ(all[1].size, 2048);
  EXPECT_NE(all[0].oid, all[1].oid);
}

}  // namespace
