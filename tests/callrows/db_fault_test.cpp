// Takes while the database comes and goes, on a real Firebird server that the tests stop and start
// again: no take loses its row, none gets two.

#include "callrows/call_row_journal.h"
#include "callrows/db_call_rows.h"
#include "callrows/queued_call_rows.h"
#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/fake_devices.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/line_signals.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

struct Row {
  std::string oid, stime, etime, recfile;
  long long size;
};

class DbFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new FirebirdTestServer;
    started_ = server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << server_->error().toStdString();
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    if (!server_->Running()) {
      ASSERT_TRUE(server_->Resume()) << server_->error().toStdString();
    }
    qputenv("ISC_USER", server_->user().toUtf8());
    qputenv("ISC_PASSWORD", server_->password().toUtf8());
    IniFile ini(MainSettingsPath());
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", server_->AddressWithPort().toStdString());
    ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                    QFile::encodeName(tdb.folder().path() + QStringLiteral("Database")).toStdString());
    ASSERT_TRUE(ini.Save());
    settings = DefaultAppSettings();
    settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;  // plain: the size is what was pushed
  }
  void TearDown() override {
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
  }

  // A recorder on a manual device whose takes are written by `rows`.
  struct Desk {
    void Wire(AppSettings* settings, CallRowWriter* rows) {
      auto in = std::make_unique<ManualInput>();
      input = in.get();
      recorder = std::make_unique<Recorder>(settings, std::move(in), std::make_unique<ManualOutput>());
      recorder->SetCallRows(rows);
      recorder->SetWallClock([this] { return now; });
    }
    // One take of `bytes` bytes of line, `seconds` long; `during` runs in the middle of it.
    QString Take(int bytes, int seconds, const std::function<void()>& during = {}) {
      now = now.addSecs(60);
      recorder->RecordPressed();
      const QString path = recorder->CurrentTakePath();
      input->Push(std::vector<std::uint8_t>(static_cast<std::size_t>(bytes / 2), 128));
      if (during) during();
      input->Push(std::vector<std::uint8_t>(static_cast<std::size_t>(bytes - bytes / 2), 128));
      now = now.addSecs(seconds);
      recorder->StopPressed();
      return path;
    }
    ManualInput* input = nullptr;
    std::unique_ptr<Recorder> recorder;
    QDateTime now{QDate(2026, 12, 16), QTime(10, 0, 0)};
  };

  // The call rows written on the thread that decides takes.
  struct Program : Desk {
    explicit Program(AppSettings* settings) {
      dm.keeper().SetPauses(200, 800);
      rows.UseJournal(ApplicationFolder() + QStringLiteral("Journal"));
      rows.Reconnect = [this] { return dm.ConnectDatabase(); };
      rows.OnNotice = [this](const QString& text) { notices << text; };
      QObject::connect(&dm.keeper(), &ConnectionKeeper::restored, [this] { rows.FlushJournal(); });
      Wire(settings, &rows);
      rows.FlushJournal();
    }
    TDm dm;
    DbCallRows rows{dm.fdbTel};
    QStringList notices;
  };

  // As the window and vespermallow-recorder wire it: the rows written on a thread of their own.
  struct QueuedProgram : Desk {
    explicit QueuedProgram(AppSettings* settings)
        : rows(std::make_unique<QueuedCallRows>(dm.fdbTel, ApplicationFolder() + QStringLiteral("Journal"))) {
      rows->SetReconnectPauses(200, 800);
      QObject::connect(rows.get(), &QueuedCallRows::notice, rows.get(), [this](const QString& text) { notices << text; });
      rows->Start();
      Wire(settings, rows.get());
    }
    ~QueuedProgram() { recorder.reset(); }  // a take in progress is completed before the rows go
    TDm dm;
    std::unique_ptr<QueuedCallRows> rows;
    QStringList notices;
  };

  // The table as another desk sees it.
  std::vector<Row> Rows() {
    db::Database other;
    server_->OpenAsAnotherDesk(other, tdb.folder().path() + QStringLiteral("Database/vespermallowdb.fdb"));
    db::Transaction read(other, db::Transaction::Kind::Read);
    db::Query q(other, read);
    q.SetSQL("SELECT OID, STIME, ETIME, RECFILE, RECFILESIZE FROM VESPERMALLOW ORDER BY STIME");
    q.Exec();
    std::vector<Row> rows;
    for (; !q.Eof(); q.Next())
      rows.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(),
                      q.FieldAt(3).AsString(), q.FieldAt(4).AsInteger()});
    return rows;
  }

  // Every take has exactly one row, complete: its own file, end time and size.
  void ExpectOneCompleteRowPerTake(const std::vector<std::pair<QString, QDateTime>>& takes) {
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), takes.size());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < takes.size(); ++i) {
      const auto& [path, end] = takes[i];
      SCOPED_TRACE(path.toStdString());
      ids.insert(rows[i].oid);
      EXPECT_EQ(rows[i].oid.size(), 20u);
      EXPECT_EQ(rows[i].recfile, QFileInfo(path).fileName().toStdString());
      EXPECT_EQ(rows[i].etime, FormatDateTime(end).toStdString());
      EXPECT_EQ(rows[i].size, WaveDataSize(path));
      EXPECT_GT(rows[i].size, 0);
    }
    EXPECT_EQ(ids.size(), takes.size());
  }

  static FirebirdTestServer* server_;
  static bool started_;
  TestDatabase tdb;
  AppSettings settings;
};

FirebirdTestServer* DbFaults::server_ = nullptr;
bool DbFaults::started_ = false;

// The server stops during a take and stays away for two more calls, then comes back: the rows
// wait in the journal and are written once, and the user is told once each way.
TEST_F(DbFaults, ServerStoppedDuringATakeAndAfterIt) {
  Program program(&settings);
  ASSERT_TRUE(program.dm.fdbTel.Connected());
  std::vector<std::pair<QString, QDateTime>> takes;
  takes.push_back({program.Take(4096, 15, [] { server_->Halt(); }), program.now});
  takes.push_back({program.Take(6144, 20), program.now});
  takes.push_back({program.Take(2048, 5), program.now});
  EXPECT_EQ(program.rows.WaitingRows(), 3);
  EXPECT_EQ(program.notices, QStringList{DbCallRows::KeptText()});
  const QString journal = program.rows.journal()->FilePath();
  EXPECT_EQ(QFileInfo(journal).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(journal).absolutePath()).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 077, 0u);

  ASSERT_TRUE(server_->Resume()) << server_->error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return program.rows.WaitingRows() == 0; }, 20000));
  EXPECT_TRUE(program.dm.fdbTel.Connected());
  EXPECT_EQ(program.notices, (QStringList{DbCallRows::KeptText(), DbCallRows::WrittenText(3)}));
  ExpectOneCompleteRowPerTake(takes);

  // Writing again finds nothing to write; a later take goes straight to the table.
  EXPECT_EQ(program.rows.FlushJournal(), 0);
  takes.push_back({program.Take(2048, 3), program.now});
  ExpectOneCompleteRowPerTake(takes);
  EXPECT_EQ(program.notices.size(), 2);
}

// A server restarted while nobody used the connection: the next take finds it broken, opens it
// again at once and writes its row without keeping it (and without a word to the user).
TEST_F(DbFaults, ServerRestartedWhileIdle) {
  Program program(&settings);
  std::vector<std::pair<QString, QDateTime>> takes;
  takes.push_back({program.Take(2048, 4), program.now});
  server_->Halt();
  ASSERT_TRUE(server_->Resume()) << server_->error().toStdString();
  takes.push_back({program.Take(4096, 9), program.now});
  EXPECT_EQ(program.rows.WaitingRows(), 0);
  EXPECT_TRUE(program.notices.isEmpty()) << program.notices.join('\n').toStdString();
  ExpectOneCompleteRowPerTake(takes);
}

// The program ends while the server is down and starts again: the rows kept by the first run are
// written by the second. Journals of programs that ended in the middle (killed during a take,
// or between writing a row and forgetting it) are taken over without doubling a row.
TEST_F(DbFaults, ProgramRestartedWhileTheServerIsDown) {
  std::vector<std::pair<QString, QDateTime>> takes;
  server_->Halt();
  QDateTime clock;
  {
    Program first(&settings);
    EXPECT_FALSE(first.dm.fdbTel.Connected());
    takes.push_back({first.Take(4096, 12), first.now});
    takes.push_back({first.Take(2048, 7), first.now});
    EXPECT_EQ(first.rows.WaitingRows(), 2);
    EXPECT_EQ(first.notices, QStringList{DbCallRows::KeptText()});
    clock = first.now;
  }
  const QString journal_folder = ApplicationFolder() + QStringLiteral("Journal");
  EXPECT_EQ(QDir(journal_folder).entryList({QStringLiteral("*.rows")}, QDir::Files).size(), 1);
  ASSERT_TRUE(server_->Resume()) << server_->error().toStdString();

  // A program that wrote its row and ended before it could forget it: the row is there already.
  const QString written_path = ApplicationFolder() + QStringLiteral("DataVoice/20261216_120000_000001.wav");
  {
    WaveWriter writer;
    ASSERT_TRUE(writer.Create(written_path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
    const std::vector<std::uint8_t> sound(1000, 128);
    writer.Write(sound.data(), sound.size());
    writer.Close();
  }
  PendingCallRow done;
  done.key = QStringLiteral("calls-1-1-1");
  done.record_id = "261216:120000:900001";
  done.open = false;
  done.stime = "2026-12-16 12:00:00";
  done.etime = "2026-12-16 12:00:30";
  done.recfile = QFileInfo(written_path).fileName().toStdString();
  done.path = written_path;
  done.size = 1000;
  {
    db::Database other;
    server_->OpenAsAnotherDesk(other, tdb.folder().path() + QStringLiteral("Database/vespermallowdb.fdb"));
    db::Query insert(other);
    insert.SetSQL("INSERT INTO VESPERMALLOW (OID, STIME, ETIME, RECFILE, RECFILESIZE) VALUES (:OID, :S, :S, :F, 0)");
    insert.SetParam("OID", done.record_id);
    insert.SetParam("S", done.stime);
    insert.SetParam("F", done.recfile);
    insert.Exec();
  }
  // A program killed in the middle of a take: its row never reached the table.
  const QString killed_path = ApplicationFolder() + QStringLiteral("DataVoice/20261216_130000_000001.wav");
  {
    WaveWriter writer;
    ASSERT_TRUE(writer.Create(killed_path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
    const std::vector<std::uint8_t> sound(40 * AudioFormat{}.BytesPerSecond(), 128);
    writer.Write(sound.data(), sound.size());
    writer.Close();
  }
  // Its end is its start and the length of its sound, whatever the file's time says.
  const QDateTime killed_end(QDate(2026, 12, 16), QTime(13, 0, 40));
  {
    QFile file(killed_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(killed_end.addSecs(300), QFileDevice::FileModificationTime));
  }
  PendingCallRow killed;
  killed.key = QStringLiteral("calls-2-1-1");
  killed.stime = "2026-12-16 13:00:00";
  killed.etime = killed.stime;
  killed.recfile = QFileInfo(killed_path).fileName().toStdString();
  killed.path = killed_path;
  for (const auto& [name, row] : {std::pair{QStringLiteral("calls-1-1"), done}, std::pair{QStringLiteral("calls-2-1"), killed}}) {
    QFile rows(journal_folder + QLatin1Char('/') + name + QStringLiteral(".rows"));
    ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
    rows.write(FormatJournal({row}));
    QFile lock(journal_folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  }

  Program second(&settings);
  second.now = clock;
  EXPECT_EQ(second.rows.WaitingRows(), 0);
  takes.push_back({written_path, QDateTime::fromString(QString::fromStdString(done.etime), QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
  takes.push_back({killed_path, killed_end});
  ExpectOneCompleteRowPerTake(takes);
  EXPECT_EQ(Rows()[2].oid, done.record_id);
  // Only the running program's own journal is left, and it goes with the program.
  EXPECT_EQ(QDir(journal_folder).entryList({QStringLiteral("*.rows")}, QDir::Files).size(), 1);
}

// A server that stops answering on an open link (a network drop; here its process is stopped):
// takes go on without waiting for it, their rows wait in the journal once the write is broken off
// after the connect time-out, and each is written once when the server answers again.
TEST_F(DbFaults, AServerThatStopsAnsweringHoldsNeitherTheTakesNorTheirRows) {
  QueuedProgram program(&settings);
  std::vector<std::pair<QString, QDateTime>> takes;
  takes.push_back({program.Take(2048, 4), program.now});
  program.rows->Drain();
  ASSERT_EQ(Rows().size(), 1u);

  ServerFreeze freeze(*server_, 30000);
  QElapsedTimer held;
  held.start();
  takes.push_back({program.Take(4096, 15), program.now});
  takes.push_back({program.Take(2048, 5), program.now});
  EXPECT_LT(held.elapsed(), 1500);  // at most one short wait for an answer
  ASSERT_TRUE(WaitUntil([&] { return program.notices.contains(DbCallRows::KeptText()); }, 20000));
  EXPECT_EQ(program.rows->WaitingRows(), 2);

  freeze.Thaw();
  ASSERT_TRUE(WaitUntil([&] { return program.rows->WaitingRows() == 0; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return program.notices.size() == 2; }));
  EXPECT_EQ(program.notices, (QStringList{DbCallRows::KeptText(), DbCallRows::WrittenText(2)}));
  ExpectOneCompleteRowPerTake(takes);
}

// The program ends while the server does not answer: it does not wait for the server longer than
// the connect time-out, and the rows it could not write are written by its next run.
TEST_F(DbFaults, AProgramEndingWhileTheServerDoesNotAnswerLeavesItsRowsToTheNextRun) {
  std::vector<std::pair<QString, QDateTime>> takes;
  QDateTime clock;
  {
    QueuedProgram first(&settings);
    first.rows->Drain();
    ServerFreeze freeze(*server_, 40000);
    takes.push_back({first.Take(4096, 12), first.now});
    takes.push_back({first.Take(2048, 7), first.now});
    clock = first.now;
    first.recorder.reset();
    QElapsedTimer ending;
    ending.start();
    first.rows.reset();
    EXPECT_LT(ending.elapsed(), 9000);
    freeze.Thaw();  // before the data module closes its own connection
  }
  QueuedProgram second(&settings);
  second.now = clock;
  ASSERT_TRUE(WaitUntil([&] { return second.rows->WaitingRows() == 0 && Rows().size() == 2; }, 30000));
  ExpectOneCompleteRowPerTake(takes);
}

// A server that stops answering (a network drop on an open connection; here the server process
// is stopped) holds a call for as long as the drop lasts. Broken off from another thread, the
// call fails at once as a lost connection, and closing it does not wait for the server either.
// Opening it again fails after the connect time-out.
TEST_F(DbFaults, ACallToAServerThatStoppedAnsweringIsBrokenOffFromAnotherThread) {
  db::Database fdb;
  server_->OpenAsAnotherDesk(fdb, tdb.folder().path() + QStringLiteral("Database/vespermallowdb.fdb"));
  fdb.SetConnectTimeout(2);
  ServerFreeze freeze(*server_, 20000);
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    fdb.AbortFromAnotherThread();
  });
  QElapsedTimer held;
  held.start();
  EXPECT_THROW(
      {
        db::Query count(fdb);
        count.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW");
        count.Exec();
      },
      db::DbError);
  EXPECT_TRUE(fdb.ConnectionLost());
  fdb.Close();
  EXPECT_LT(held.elapsed(), 3000);
  breaker.join();
  held.restart();
  EXPECT_THROW(fdb.Open(), db::DbError);
  EXPECT_LT(held.elapsed(), 4000);
}

// The line's sound at the capture format, in whole blocks so that every sample is analysed.
std::vector<std::uint8_t> LineBlocks(std::vector<float> line) {
  constexpr int kRate = 11025;
  line_signals::Append(line, line_signals::Tone(0.2, 0, 0, kRate));
  std::vector<std::uint8_t> bytes = line_signals::ToUnsigned8(line);
  bytes.resize((bytes.size() / kCaptureBlockBytes) * kCaptureBlockBytes);
  return bytes;
}

std::vector<std::uint8_t> CallerIdBurst(const std::string& number) {
  std::vector<float> line = line_signals::Tone(0.3, 0, 0, 11025);
  line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", number),
                                                    line_signals::Modem::kBell202, 11025, 0.2));
  return LineBlocks(line);
}

// Caller IDs read while the server is away: the number of a take whose row was written before it
// went, a call nobody answered and no take holds, and a take whose own row waits (rings only, so
// missed). All are kept with the rows and written once when the server is back.
TEST_F(DbFaults, CallersReadOnTheLineWhileTheServerIsAway) {
  settings.line_callerid_window = 1;
  Program program(&settings);
  std::uint32_t clock = 1000;
  program.recorder->SetClock([&] { return clock; });
  QStringList shown;
  QObject::connect(program.recorder.get(), &Recorder::lineNumberRead, [&](const QString& text) { shown << text; });
  {
    db::Query q(program.dm.fdbTel);
    q.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES ('20261216100000000001', :N, :O, :G, :T)");
    q.SetParam("N", cp949::FromQStringLossy(QStringLiteral("홍길동")));
    q.SetParam("O", cp949::FromQStringLossy(QStringLiteral("한빛상사")));
    q.SetParam("G", cp949::FromQStringLossy(QStringLiteral("거래처")));
    q.SetParam("T", std::string("010)1234-5678"));
    q.Exec();
  }
  long long blocks = 0;
  long long handled = 0;  // every block that reaches this thread shows its level
  QObject::connect(program.recorder.get(), &Recorder::levelChanged, [&] { ++handled; });
  auto push = [&](const std::vector<std::uint8_t>& bytes) {
    program.input->Push(bytes);
    blocks += static_cast<long long>(bytes.size() / kCaptureBlockBytes);
    ASSERT_TRUE(WaitUntil([&] { return handled == blocks; }));
  };

  // An answered take, its row written; the server goes, then the caller ID comes.
  program.now = program.now.addSecs(60);
  program.recorder->RecordPressed();
  const QString answered = program.recorder->CurrentTakePath();
  push(LineBlocks(line_signals::Tone(0.5, 0, 0, 11025)));
  ASSERT_EQ(Rows().size(), 1u);
  server_->Halt();
  push(CallerIdBurst("01012345678"));
  push(LineBlocks(line_signals::Tone(2.5, 800, 0.5, 11025)));  // somebody speaks
  program.now = program.now.addSecs(30);
  const QDateTime answered_end = program.now;
  program.recorder->StopPressed();

  // Listening: a caller ID, and no take within the window.
  program.now = program.now.addSecs(60);
  program.recorder->StartCapture(false);
  push(CallerIdBurst("01012345678"));
  clock += 5000;
  push(LineBlocks(line_signals::Tone(0.3, 0, 0, 11025)));
  program.recorder->StopCapture(false);

  // A take whose row cannot be written either, with a caller ID and rings only.
  program.now = program.now.addSecs(60);
  program.recorder->RecordPressed();
  const QString unanswered = program.recorder->CurrentTakePath();
  push(CallerIdBurst("0299998888"));
  program.now = program.now.addSecs(20);
  const QDateTime unanswered_end = program.now;
  program.recorder->StopPressed();

  EXPECT_EQ(shown, (QStringList{QStringLiteral("발신번호: 010)1234-5678"), QStringLiteral("발신번호: 010)1234-5678"),
                                QStringLiteral("발신번호: 02)9999-8888")}));
  EXPECT_EQ(program.rows.WaitingRows(), 3);
  ASSERT_TRUE(server_->Resume()) << server_->error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return program.rows.WaitingRows() == 0; }, 20000));
  EXPECT_EQ(program.notices, (QStringList{DbCallRows::KeptText(), DbCallRows::WrittenText(3)}));
  EXPECT_EQ(program.rows.FlushJournal(), 0);

  struct Called {
    std::string oid, inout, state, telno, name, office, group, recfile, etime;
    long long size;
  };
  std::vector<Called> rows;
  {
    db::Query q(program.dm.fdbTel);
    q.SetSQL("SELECT OID, INOUT, STATE, TELNO, NAME, OFFICE, GROUP1, RECFILE, ETIME, RECFILESIZE "
             "FROM VESPERMALLOW ORDER BY STIME");
    q.Exec();
    for (; !q.Eof(); q.Next())
      rows.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(), q.FieldAt(3).AsString(),
                      q.FieldAt(4).AsString(), q.FieldAt(5).AsString(), q.FieldAt(6).AsString(), q.FieldAt(7).AsString(),
                      q.FieldAt(8).AsString(), q.FieldAt(9).AsInteger()});
  }
  const std::string incoming = cp949::FromQStringLossy(QStringLiteral("수신"));
  const std::string missed = cp949::FromQStringLossy(QStringLiteral("부재중"));
  const std::string hong = cp949::FromQStringLossy(QStringLiteral("홍길동"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::set<std::string>({rows[0].oid, rows[1].oid, rows[2].oid}).size(), 3u);
  // The answered take: its number and customer, its end and size.
  EXPECT_EQ(rows[0].inout, incoming);
  EXPECT_EQ(rows[0].state, "");
  EXPECT_EQ(rows[0].telno, "010)1234-5678");
  EXPECT_EQ(rows[0].name, hong);
  EXPECT_EQ(rows[0].office, cp949::FromQStringLossy(QStringLiteral("한빛상사")));
  EXPECT_EQ(rows[0].group, cp949::FromQStringLossy(QStringLiteral("거래처")));
  EXPECT_EQ(rows[0].recfile, QFileInfo(answered).fileName().toStdString());
  EXPECT_EQ(rows[0].etime, FormatDateTime(answered_end).toStdString());
  EXPECT_EQ(rows[0].size, WaveDataSize(answered));
  // The call no take holds.
  EXPECT_EQ(rows[1].inout, incoming);
  EXPECT_EQ(rows[1].state, missed);
  EXPECT_EQ(rows[1].telno, "010)1234-5678");
  EXPECT_EQ(rows[1].name, hong);
  EXPECT_EQ(rows[1].recfile, "");
  // The take nobody answered, whose row waited whole.
  EXPECT_EQ(rows[2].inout, incoming);
  EXPECT_EQ(rows[2].state, missed);
  EXPECT_EQ(rows[2].telno, "  02)9999-8888");
  EXPECT_EQ(rows[2].name, "");
  EXPECT_EQ(rows[2].recfile, QFileInfo(unanswered).fileName().toStdString());
  EXPECT_EQ(rows[2].etime, FormatDateTime(unanswered_end).toStdString());
  EXPECT_EQ(rows[2].size, WaveDataSize(unanswered));
}

}  // namespace
