// vespermallow-recorder run as a program on a test application folder with a real database.

#include "calllog/history_search.h"
#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/wave_file.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <tuple>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace {

// Starts the recorder program on a fresh test database folder and reads back what it printed and
// what it stored. tdb is declared before process, so the folder exists before Start points
// VESPERMALLOW_HOME at it.
struct HeadlessRun {
  TestDatabase tdb;
  QProcess process;
  void Start(const QString& input) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESPERMALLOW_HOME"), tdb.folder().path());
    process.setProcessEnvironment(env);
    // The program path is fixed at build time as VM_RECORDER_PROGRAM, and --input-file gives it
    // the WAV file as its line.
    process.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), input});
    ASSERT_TRUE(process.waitForStarted());
  }
  // Standard output split into non-empty lines. The tests expect one line per take, with
  // tab-separated fields: the third is the take's path and the fourth its data size.
  QStringList Lines() { return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts); }
  // Returns each VESPERMALLOW row as (RECFILE, RECFILESIZE). On the way it checks that every row's
  // INOUT holds the CP949 bytes of 수신 (incoming), converted lossily from the QString.
  std::vector<std::pair<std::string, long long>> Rows() {
    TDm dm;
    std::vector<std::pair<std::string, long long>> rows;
    db::Query q(dm.fdbTel);
    q.SetSQL("SELECT RECFILE, RECFILESIZE, INOUT, STIME, ETIME FROM VESPERMALLOW");
    q.Exec();
    for (; !q.Eof(); q.Next()) {
      rows.emplace_back(q.FieldAt(0).AsString(), q.FieldAt(1).AsInteger());
      EXPECT_EQ(q.FieldAt(2).AsString(), cp949::FromQStringLossy(QStringLiteral("수신")));
    }
    return rows;
  }
};

TEST(HeadlessRecorder, RecordsTheFileInputAndExitsWhenItHasBeenPlayed) {
  HeadlessRun run;
  ASSERT_TRUE(run.tdb.ok()) << run.tdb.error().toStdString();
  const QString line = run.tdb.folder().File(QStringLiteral("line.wav"));
  // Two seconds of silence, the speech, then eight seconds of silence, so the program must end the
  // take and exit by itself.
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(line, 2.0, QStringLiteral("Good morning, this is the office."), 8.0));
  run.Start(line);
  // No terminate here: the program is expected to exit on its own once the file has been played,
  // within 60 s.
  ASSERT_TRUE(run.process.waitForFinished(60000));
  EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
  const QStringList lines = run.Lines();
  ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
  const QStringList fields = lines[0].split('\t');
  ASSERT_EQ(fields.size(), 4);
  EXPECT_TRUE(QFile::exists(fields[2]));
  // The printed size is the WAV's data size as WaveDataSize gives it, not the file size.
  EXPECT_EQ(fields[3].toLongLong(), WaveDataSize(fields[2]));
  const auto rows = run.Rows();
  ASSERT_EQ(rows.size(), 1u);
  // RECFILE holds only the file name, without the folder.
  EXPECT_EQ(rows[0].first, QFileInfo(fields[2]).fileName().toStdString());
  EXPECT_EQ(rows[0].second, fields[3].toLongLong());
}

// Application folders whose path holds Hangul, or a character CP949 cannot hold: the database is
// found and the recordings folder used (paths reach the file system as UTF-8), a take from the
// file input gets its row, and the history search finds it. The settings file keeps such a folder
// exactly (never as '?').
TEST(HeadlessRecorder, AppFoldersWithHangulOrAccentedPathsWorkEndToEnd) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString line = base.filePath(QStringLiteral("line.wav"));
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(line, 2.0, QStringLiteral("Good morning, this is the office."), 8.0));
  // One path with Hangul two folders deep and one with an accented letter. Each gets its own
  // folder and database through RunSetup.
  for (const QString& name : {QStringLiteral("문서/통화녹음"), QStringLiteral("josé")}) {
    SCOPED_TRACE(name.toStdString());
    // The folder ends in '/', so appending "DataVoice/" below gives the expected recordings path.
    const QString folder = base.path() + QLatin1Char('/') + name + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    QString output;
    ASSERT_EQ(TestDatabase::RunSetup(folder, &output), 0) << output.toStdString();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESPERMALLOW_HOME"), folder);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), line});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << errors.toStdString();
    const QString take = lines[0].split('\t').value(2);
    EXPECT_TRUE(take.startsWith(folder + QStringLiteral("DataVoice/"))) << take.toStdString();
    EXPECT_TRUE(QFile::exists(take));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("restruct.rbd"))) << "the database did not open";

    // From here the test's own process resolves the application folder to this one, so the TDm
    // below opens the database the recorder wrote into. It is reset with an empty QString after
    // the block, before the next name.
    SetApplicationFolderForProcess(folder);
    {
      // Scoped in braces so the database module is destroyed before the application folder is
      // reset.
      TDm dm;
      ASSERT_TRUE(dm.fdbTel.Connected());
      // The default range built around the current time must take in the take just made, and the
      // first row returned must be that take.
      const auto search = BuildHistorySearch(DefaultHistorySearchRange(QDateTime::currentDateTime()));
      ASSERT_TRUE(search.has_value());
      db::Query q(dm.fdbTel);
      q.SetSQL("SELECT RECFILE FROM VESPERMALLOW " + search->condition + " " + search->order);
      // The condition's named parameters are bound one by one from the search's own list.
      for (const auto& [param, value] : search->params) q.SetParam(param, value);
      q.Exec();
      ASSERT_FALSE(q.Eof());
      EXPECT_EQ(q.FieldAt(0).AsString(), QFileInfo(take).fileName().toStdString());

      // The default recordings path follows the application folder and has no trailing slash.
      AppSettings settings = DefaultAppSettings();
      EXPECT_EQ(settings.RECORD_WAVEIN_RECORD_PATH.text(), folder + QStringLiteral("DataVoice"));
      ASSERT_TRUE(SaveAppSettings(settings));
      AppSettings read;
      LoadAppSettings(read);
      EXPECT_EQ(read.RECORD_WAVEIN_RECORD_PATH.text(), folder + QStringLiteral("DataVoice"));
      // str() gives the bytes as stored, so a '?' there would mean a character of the path was
      // lost on saving.
      EXPECT_EQ(read.RECORD_WAVEIN_RECORD_PATH.str().find('?'), std::string::npos);
    }
    SetApplicationFolderForProcess(QString());
  }
}

TEST(HeadlessRecorder, SigtermEndsATakeInProgressCleanly) {
  HeadlessRun run;
  ASSERT_TRUE(run.tdb.ok()) << run.tdb.error().toStdString();
  const QString line = run.tdb.folder().File(QStringLiteral("tone.wav"));
  // This second of silence is written first. sox then joins it with the 30 s tone into
  // line.wav.wav, and the temporary tone file goes with the scope.
  ASSERT_TRUE(test_sounds::Tone(line, 1.0, 0, 0));
  // One second of silence, then a long tone: the take is still running when the signal comes.
  {
    QTemporaryDir tmp;
    const QString tone = tmp.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(test_sounds::Tone(tone, 30.0, 440, 0.5));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {line, tone, line + QStringLiteral(".wav")}), 0);
  }
  run.Start(line + QStringLiteral(".wav"));
  const QString voice = run.tdb.folder().File(QStringLiteral("DataVoice"));
  // Polls every 100 ms, for up to 15 s, until a file appears in DataVoice, which is taken as the
  // start of a take.
  QDeadlineTimer deadline(15000);
  while (QDir(voice).entryList(QDir::Files).isEmpty() && !deadline.hasExpired()) QThread::msleep(100);
  ASSERT_FALSE(QDir(voice).entryList(QDir::Files).isEmpty()) << "no take started";
  // A further 1.5 s of recording, so that the take holds more than the 8000 frames checked below.
  QThread::msleep(1500);
  // QProcess::terminate sends SIGTERM on Unix, and the program must still end with a normal exit
  // and print its take line.
  run.process.terminate();
  ASSERT_TRUE(run.process.waitForFinished(10000));
  EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
  const QStringList lines = run.Lines();
  ASSERT_EQ(lines.size(), 1);
  const QString take = lines[0].split('\t')[2];
  SF_INFO info{};
  // QFile::encodeName gives the path in the file system's encoding for libsndfile.
  SNDFILE* f = sf_open(QFile::encodeName(take).constData(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_GE(info.frames, 8000);  // more than a second of the tone
  const auto rows = run.Rows();
  ASSERT_EQ(rows.size(), 1u);
  // The row's size must have been brought up to the final data size, and be above zero.
  EXPECT_EQ(rows[0].second, WaveDataSize(take));
  EXPECT_GT(rows[0].second, 0);
}

// Killed in a take with the database up: the file left behind is valid up to the last second, and
// the take's row, inserted at its start, is completed by the next start from the file (its header
// brought up to date first when the writer died between the sound and the header).
TEST(HeadlessRecorder, KilledInATakeLeavesAValidFileAndTheNextStartCompletesItsRow) {
  HeadlessRun run;
  ASSERT_TRUE(run.tdb.ok()) << run.tdb.error().toStdString();
  const QString line = run.tdb.folder().File(QStringLiteral("tone.wav"));
  ASSERT_TRUE(test_sounds::Tone(line, 30.0, 440, 0.5));
  run.Start(line);
  const QString voice = run.tdb.folder().File(QStringLiteral("DataVoice"));
  // Polls every 20 ms, so the four seconds below are counted from close to the take's start.
  QDeadlineTimer deadline(15000);
  while (QDir(voice).entryList(QDir::Files).isEmpty() && !deadline.hasExpired()) QThread::msleep(20);
  ASSERT_FALSE(QDir(voice).entryList(QDir::Files).isEmpty()) << "no take started";
  QThread::msleep(4000);
  run.process.kill();  // SIGKILL: nothing gets completed
  ASSERT_TRUE(run.process.waitForFinished(5000));
  // The killed program printed nothing, so the take's path comes from the folder listing, which
  // holds only this file.
  const QString take = voice + QLatin1Char('/') + QDir(voice).entryList(QDir::Files)[0];
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(take).constData(), SFM_READ, &info);
  ASSERT_NE(f, nullptr) << "the file left behind is not a valid WAV";
  sf_close(f);
  // Length in ms is frames * 1000 / samplerate. For example, 24000 frames at 8000 Hz give 3000,
  // the lowest passing value, so up to one second of the four may be lost.
  EXPECT_GE(info.frames * 1000 / info.samplerate, 4000 - 1000);

  // Reads STIME, ETIME and RECFILESIZE of the first row. Times are parsed as yyyy-MM-dd HH:mm:ss,
  // so they are accurate only to the second.
  const auto row_times = [&] {
    TDm dm;
    db::Query q(dm.fdbTel);
    q.SetSQL("SELECT STIME, ETIME, RECFILESIZE FROM VESPERMALLOW");
    q.Exec();
    EXPECT_FALSE(q.Eof());
    const auto time = [](const db::Value& v) {
      return QDateTime::fromString(QString::fromStdString(v.AsString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    return std::tuple{time(q.FieldAt(0)), time(q.FieldAt(1)), q.FieldAt(2).AsInteger()};
  };
  {
    const auto [start, end, size] = row_times();
    // Before any restart, the row is still as inserted when the take began: end equals start and
    // size is 0.
    EXPECT_EQ(end, start);
    EXPECT_EQ(size, 0);
  }
  // The writer's last blocks reached the file after its header did.
  const long long before = WaveDataSize(take);
  {
    QFile file(take);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appends 20 whole 65-byte GSM 6.10 blocks plus 7 bytes of a partial block, 1307 bytes in all,
    // which the header does not count.
    file.write(QByteArray(65 * 20 + 7, '\x11'));
  }

  const QString silence = run.tdb.folder().File(QStringLiteral("silence.wav"));
  ASSERT_TRUE(test_sounds::Tone(silence, 1.0, 0, 0));
  // A one-second silent line. The recorder started on it must complete the old row and exit with 0
  // within 30 s.
  run.Start(silence);
  ASSERT_TRUE(run.process.waitForFinished(30000));
  EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
  const auto [start, end, size] = row_times();
  // Expected: before + 1300. The 7 trailing bytes are not counted.
  EXPECT_EQ(size, before + 65 * 20) << "the whole blocks written after the header count; the part block goes";
  EXPECT_EQ(QFileInfo(take).size() - size, 60) << "the header (with GSM 6.10's fact chunk) and the data";
  EXPECT_EQ(WaveDataSize(take), size);
  WaveReader reader;
  ASSERT_TRUE(reader.Open(take));
  // The row's time span must agree with the audio's length to within a second, and must be at
  // least 3 s, since the take ran for about 4 s.
  EXPECT_NEAR(static_cast<double>(start.msecsTo(end)), static_cast<double>(reader.LengthMs()), 1000.0);
  EXPECT_GE(start.secsTo(end), 3);
}

// A recordings folder that cannot be written (its path runs through a regular file, which stops
// root too): the call is not recorded and leaves no row, the program says so once and goes on, and
// the next call is recorded once the folder is fine again.
TEST(HeadlessRecorder, ATakeFileThatCannotBeMadeLeavesNoRowAndTheNextCallIsRecorded) {
  HeadlessRun run;
  ASSERT_TRUE(run.tdb.ok()) << run.tdb.error().toStdString();
  {
    AppSettings s = DefaultAppSettings();
    LoadAppSettings(s);
    // The line built below is two calls in a row. The first is followed by six seconds of silence,
    // longer than the 2.0 set here, and only one take is expected from the whole run.
    s.sound_level_endtimes = 2.0f;
    ASSERT_TRUE(SaveAppSettings(s));
  }
  QTemporaryDir tmp;
  const QString call1 = tmp.filePath(QStringLiteral("1.wav"));
  const QString call2 = tmp.filePath(QStringLiteral("2.wav"));
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(call1, 1.0, QStringLiteral("Hello, this is the first call."), 6.0));
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(call2, 0.5, QStringLiteral("And this is the second call."), 4.0));
  const QString line = run.tdb.folder().File(QStringLiteral("line.wav"));
  // sox joins the two calls into the single line file.
  ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {call1, call2, line}), 0);
  const QString voice = run.tdb.folder().File(QStringLiteral("DataVoice"));
  ASSERT_TRUE(QDir(voice).removeRecursively());
  // DataVoice becomes a regular file of that name, so a take file cannot be created under it
  // whatever the process's rights.
  run.tdb.folder().WriteFile(QStringLiteral("DataVoice"), "not a folder");

  run.Start(line);
  QByteArray errors;
  QDeadlineTimer deadline(15000);
  // Collects stderr in 100 ms steps, for up to 15 s, until the message saying the recording file
  // could not be made appears.
  while (!errors.contains("녹음 파일을 만들지 못해") && !deadline.hasExpired()) {
    run.process.waitForReadyRead(100);
    errors += run.process.readAllStandardError();
  }
  ASSERT_TRUE(errors.contains("녹음 파일을 만들지 못해")) << errors.toStdString();
  // The folder is put right while the first call is still on.
  ASSERT_TRUE(QFile::remove(voice));
  ASSERT_TRUE(QDir().mkpath(voice));

  ASSERT_TRUE(run.process.waitForFinished(60000));
  errors += run.process.readAllStandardError();
  EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
  // Across the whole run, the failure is reported exactly once.
  EXPECT_EQ(QString::fromUtf8(errors).count(QStringLiteral("녹음 파일을 만들지 못해")), 1) << errors.toStdString();
  const QStringList lines = run.Lines();
  // One line only: the first call produced no take.
  ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
  const QString take = lines[0].split('\t')[2];
  // GSM 6.10 data runs at 1625 bytes a second (25 blocks of 65 bytes), so more than 3250 bytes is
  // more than two seconds.
  EXPECT_GT(WaveDataSize(take), 2 * 1625);  // two seconds of the second call (GSM 6.10)
  const auto rows = run.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, QFileInfo(take).fileName().toStdString());
  EXPECT_EQ(rows[0].second, WaveDataSize(take));
}

TEST(HeadlessRecorder, ALostInputDeviceIsOneLineOfOursEachWayAndNoneFromTheSoundLibraries) {
  // A test sound server whose capture source can be unplugged and plugged back during the run.
  TestSoundServer server;
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  HeadlessRun run;
  ASSERT_TRUE(run.tdb.ok()) << run.tdb.error().toStdString();
  {
    AppSettings s = DefaultAppSettings();
    LoadAppSettings(s);
    s.RECORD_WAVEIN_DEVICEID = -1;
    ASSERT_TRUE(SaveAppSettings(s));
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), run.tdb.folder().path());
  // VESPERMALLOW_LIBRARY_MESSAGES is removed, so a value in the test's own environment cannot
  // change what reaches stderr.
  env.remove(QStringLiteral("VESPERMALLOW_LIBRARY_MESSAGES"));
  run.process.setProcessEnvironment(env);
  // No arguments: the recorder listens to the input device instead of a file.
  run.process.start(QStringLiteral(VM_RECORDER_PROGRAM), {});
  ASSERT_TRUE(run.process.waitForStarted());
  QByteArray errors;
  // Appends stderr in 100 ms steps until the text appears or the time runs out, and returns
  // whether it was seen. errors keeps growing across calls, so the final check sees all of it.
  const auto wait_for = [&](const char* text, int ms) {
    QDeadlineTimer deadline(ms);
    while (!errors.contains(text) && !deadline.hasExpired()) {
      run.process.waitForReadyRead(100);
      errors += run.process.readAllStandardError();
    }
    return errors.contains(text);
  };
  // The text never appears, so this is a 3 s pause that still collects stderr while the recorder
  // starts listening.
  wait_for("never printed", 3000);  // listening
  ASSERT_TRUE(server.UnplugCaptureSource());
  // Within 5 s of the unplug, the line saying no sound is coming from the input device must
  // appear.
  ASSERT_TRUE(wait_for("입력 장치에서 소리가 들어오지 않습니다", 5000)) << errors.toStdString();
  ASSERT_TRUE(server.PlugCaptureSource());
  ASSERT_TRUE(wait_for("입력 장치가 다시 연결되었습니다", 15000)) << errors.toStdString();
  wait_for("never printed", 3000);  // what the sound server's move back to the source brings
  run.process.terminate();
  ASSERT_TRUE(run.process.waitForFinished(10000));
  errors += run.process.readAllStandardError();
  // Only our own lines: the device's, each with its time, and the first start's backup.
  const QRegularExpression ours(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 입력 장치|백업: )"));
  for (const QString& line : QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(ours.match(line).hasMatch()) << line.toStdString();
}

}  // namespace
