// Several lines on one server database: four vespermallow-recorder processes, each with an
// application folder and file input of its own, and the program's own recorder in this process, all
// hearing their calls in the same seconds; each line with a recordings folder of its own, or all in
// one (as every desk playing every call wants). Every take must end up as exactly one file and one
// row of its own, completed with its own end time and size.

#include "callrows/db_call_rows.h"
#include "config/ini_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "fake_devices.h"
#include "recorder/file_input.h"
#include "recorder/recorder.h"
#include "support/audio/test_sound_server.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

constexpr int kProcesses = 4;
constexpr int kCallsPerLine = 3;

struct Take {
  int line = 0;
  std::string file;  // the file-name part, as the row holds it
  std::string start, end;
  long long size = 0;
};

struct Row {
  std::string oid, file, start, end;
  long long size = 0;
};

// Settings of one line: its recordings folder (its own, or `shared_recordings`), a one-second quiet
// rule, the shared server database.
void WriteLineSettings(const QString& folder, const FirebirdTestServer& server, const QString& database_folder,
                       const QString& shared_recordings = QString()) {
  QDir().mkpath(folder + QStringLiteral("System"));
  QDir().mkpath(folder + QStringLiteral("DataVoice"));
  IniFile ini(folder + QStringLiteral("System/vespermallow.ini"));
  const QString recordings = shared_recordings.isEmpty() ? folder + QStringLiteral("DataVoice/") : shared_recordings;
  ini.WriteString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", QFile::encodeName(recordings).toStdString());
  ini.WriteString("SECTION_BASE", "sound_level_endtimes", "1");
  ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
  ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
  ini.WriteString("DATABASE_PATH", "databasecs_address_path", QFile::encodeName(database_folder).toStdString());
  ASSERT_TRUE(ini.Save());
}

// Calls of 2 s plus 0.8 s more for each line (so their lengths and sizes differ by several blocks),
// one every 7 s, the first after 1 s: every line's n-th call starts at the same moment of its file.
void WriteLineCalls(const QString& path, int line, const QString& scratch) {
  const double call = 2.0 + 0.8 * line;
  const QString lead = scratch + QStringLiteral("/lead.wav");
  const QString gap = scratch + QStringLiteral("/gap%1.wav").arg(line);
  const QString tone = scratch + QStringLiteral("/tone%1.wav").arg(line);
  ASSERT_TRUE(test_sounds::Tone(lead, 1.0, 0, 0));
  ASSERT_TRUE(test_sounds::Tone(gap, 7.0 - call, 0, 0));
  ASSERT_TRUE(test_sounds::Tone(tone, call, 440 + 40 * line, 0.5));
  QStringList parts{lead};
  for (int i = 0; i < kCallsPerLine; ++i) parts << tone << gap;
  ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), parts << path), 0);
}

void FourRecorderProcessesAndTheProgram(bool one_recordings_folder) {
  FirebirdTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  TestDatabase tdb;  // the shared database, and this process's own application folder
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  qputenv("ISC_USER", server.user().toUtf8());
  qputenv("ISC_PASSWORD", server.password().toUtf8());
  const QString database_folder = tdb.folder().path() + QStringLiteral("Database");
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString shared = one_recordings_folder ? scratch.path() + QStringLiteral("/Recordings/") : QString();
  if (!shared.isEmpty()) {
    ASSERT_TRUE(QDir().mkpath(shared));
  }
  WriteLineSettings(tdb.folder().path(), server, database_folder, shared);

  // Every line's sound begins at the same wall-clock moment, late enough for all to have started.
  const QDateTime begin = QDateTime::currentDateTimeUtc().addMSecs(6000);
  std::vector<std::unique_ptr<QTemporaryDir>> folders;
  std::vector<std::unique_ptr<QProcess>> processes;
  for (int line = 0; line < kProcesses; ++line) {
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QString folder = folders.back()->path() + QLatin1Char('/');
    WriteLineSettings(folder, server, database_folder, shared);
    const QString calls = folder + QStringLiteral("calls.wav");
    WriteLineCalls(calls, line, scratch.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESPERMALLOW_HOME"), folder);
    env.insert(QStringLiteral("VESPERMALLOW_INPUT_START"), QString::number(begin.toMSecsSinceEpoch()));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), calls});
    ASSERT_TRUE(process->waitForStarted());
    processes.push_back(std::move(process));
  }

  // The program's recorder: the data module of this process on the same server database.
  const QString own_calls = tdb.folder().File(QStringLiteral("calls.wav"));
  WriteLineCalls(own_calls, kProcesses, scratch.path());
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  DbCallRows rows(dm.fdbTel);
  ASSERT_TRUE(rows.IsOpen());
  AppSettings settings = dm.app_settings;
  settings.sound_auto_recording = 1;
  auto* input = new FileInput(own_calls);
  input->SetLineStartAt(begin);
  Recorder recorder(&settings, std::unique_ptr<WaveInput>(input), std::make_unique<ManualOutput>());
  recorder.SetCallRows(&rows);
  std::vector<Take> takes;
  QObject::connect(&recorder, &Recorder::takeEnded,
                   [&](const QString& path, const QDateTime& start, const QDateTime& end, long long size) {
                     takes.push_back({kProcesses, QFileInfo(path).fileName().toStdString(),
                                      start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                                      end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), size});
                   });
  recorder.ApplyAudioSettings();

  const bool done = WaitUntil(
      [&] {
        for (auto& p : processes)
          if (p->state() != QProcess::NotRunning) return false;
        return input->AtEnd() && !recorder.TakeInProgress() && recorder.PendingAutoAction() != Recorder::AutoAction::kRecord;
      },
      60000);
  recorder.Shutdown();
  ASSERT_TRUE(done) << "the recorders did not finish";
  for (int line = 0; line < kProcesses; ++line) {
    QProcess& p = *processes[static_cast<std::size_t>(line)];
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const QString& text : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      const QStringList f = text.split('\t');
      ASSERT_EQ(f.size(), 4) << text.toStdString();
      takes.push_back({line, QFileInfo(f[2]).fileName().toStdString(), f[0].toStdString(), f[1].toStdString(),
                       f[3].toLongLong()});
    }
  }
  ASSERT_EQ(takes.size(), static_cast<std::size_t>((kProcesses + 1) * kCallsPerLine));

  // The test means something only when lines really made takes in the same second wanting the same
  // file name (each process counts its files from 1); in one folder, the later ones then got another.
  const auto wanted = [](const std::string& file) { return file.substr(0, std::string("yyyymmdd_hhnnss_000000").size()); };
  std::map<std::pair<std::string, std::string>, std::set<int>> lines_per_name;
  for (const Take& t : takes) lines_per_name[{t.start, wanted(t.file)}].insert(t.line);
  int same_name = 0;
  for (const auto& [key, lines] : lines_per_name)
    if (lines.size() > 1) ++same_name;
  ASSERT_GT(same_name, 0) << "no two lines started a take in the same second";
  if (one_recordings_folder) {
    std::set<std::string> files;
    for (const Take& t : takes) files.insert(t.file);
    EXPECT_EQ(files.size(), takes.size()) << "two takes in one file";
    EXPECT_EQ(static_cast<std::size_t>(QDir(shared).entryList({QStringLiteral("*.wav")}, QDir::Files).size()), takes.size());
  }

  std::vector<Row> stored;
  db::Query q(dm.fdbTel);
  q.SetSQL("SELECT OID, RECFILE, STIME, ETIME, RECFILESIZE FROM VESPERMALLOW");
  q.Exec();
  for (; !q.Eof(); q.Next())
    stored.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(), q.FieldAt(3).AsString(),
                      q.FieldAt(4).AsInteger()});
  EXPECT_EQ(stored.size(), takes.size());
  std::set<std::string> ids;
  for (const Row& r : stored) ids.insert(r.oid);
  EXPECT_EQ(ids.size(), stored.size()) << "identifiers made twice";
  for (const Take& t : takes) {
    int matching = 0;
    for (const Row& r : stored)
      if (r.file == t.file && r.start == t.start && r.end == t.end && r.size == t.size) ++matching;
    EXPECT_EQ(matching, 1) << "line " << t.line << " take " << t.file << " " << t.start << ".." << t.end << " size "
                           << t.size;
  }
}

TEST(MultiLine, FourRecorderProcessesAndTheProgramEachGetOneCompleteRowPerTake) {
  FourRecorderProcessesAndTheProgram(false);
}

// One recordings folder for every line: a name another line took between the look and the making
// of a file is followed by the next, so no call is lost to it.
TEST(MultiLine, LinesSharingOneRecordingsFolderEachGetAFileOfTheirOwn) { FourRecorderProcessesAndTheProgram(true); }

}  // namespace
