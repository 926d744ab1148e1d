// The call rows of takes in a real database: the writer both programs use, identifiers and
// completion when several desks share one database.

#include "callrows/attach_to_keeper.h"
#include "callrows/db_call_rows.h"
#include "callrows/queued_call_rows.h"
#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/call_states.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/fake_devices.h"
#include "recorder/recorder.h"
#include "recorder/wave_file.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string oid, etime, recfile;
  long long size;
};

std::vector<Row> Rows(db::Database& database) {
  db::Transaction read(database, db::Transaction::Kind::Read);
  db::Query q(database, read);
  q.SetSQL("SELECT OID, ETIME, RECFILE, RECFILESIZE FROM VESPERMALLOW ORDER BY OID");
  q.Exec();
  std::vector<Row> rows;
  for (; !q.Eof(); q.Next())
    rows.push_back({q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString(), q.FieldAt(3).AsInteger()});
  return rows;
}

// Two desks on one database start a take in the same second; their recorders name the files
// alike. Each take gets its own identifier, and each end completes its own row only.
TEST(CallRows, TwoDesksInOneSecondKeepTheirRowsApart) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  db::Database other_desk;
  tdb.Attach(other_desk);
  DbCallRows first(dm.fdbTel);
  DbCallRows second(other_desk);
  ASSERT_TRUE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());

  const QDateTime start(QDate(2026, 12, 16), QTime(10, 41, 16));
  const QString name = QStringLiteral("/srv/line1/20261216_104116_000001.wav");
  const QString a = first.InsertTakeRow(start, name);
  const QString b = second.InsertTakeRow(start, name);
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NE(a.toStdString(), b.toStdString());

  ASSERT_TRUE(first.CompleteTakeRow(a, start.addSecs(15), 48750));
  ASSERT_TRUE(second.CompleteTakeRow(b, start.addSecs(4), 2048));
  std::map<std::string, Row> by_id;
  for (const Row& row : Rows(dm.fdbTel)) by_id[row.oid] = row;
  ASSERT_EQ(by_id.size(), 2u);
  EXPECT_EQ(by_id[a.toStdString()].recfile, "20261216_104116_000001.wav");
  EXPECT_EQ(by_id[a.toStdString()].etime, "2026-12-16 10:41:31");
  EXPECT_EQ(by_id[a.toStdString()].size, 48750);
  EXPECT_EQ(by_id[b.toStdString()].etime, "2026-12-16 10:41:20");
  EXPECT_EQ(by_id[b.toStdString()].size, 2048);

  // A take that got no row completes nothing, not even rows with an empty identifier.
  db::Query blank(dm.fdbTel);
  blank.SetSQL("INSERT INTO VESPERMALLOW (OID, ETIME, RECFILE) VALUES ('', '', 'x.wav')");
  blank.Exec();
  EXPECT_FALSE(first.CompleteTakeRow(QString(), start.addSecs(60), 1));
  EXPECT_EQ(Rows(dm.fdbTel).front().size, 0);
  other_desk.Close();
}

std::string Cp(const QString& text) { return cp949::FromQStringLossy(text); }

// The columns the line's caller fills, of the row with `oid`.
std::map<std::string, std::string> CallerColumns(db::Database& database, const QString& oid) {
  db::Query q(database);
  q.SetSQL("SELECT INOUT, TELNO, STATE, NAME, OFFICE, GROUP1 FROM VESPERMALLOW WHERE OID = :OID");
  q.SetParam("OID", oid.toStdString());
  q.Exec();
  std::map<std::string, std::string> columns;
  if (q.Eof()) return columns;
  const char* names[] = {"INOUT", "TELNO", "STATE", "NAME", "OFFICE", "GROUP1"};
  for (int i = 0; i < 6; ++i) columns[names[i]] = q.FieldAt(i).AsString();
  return columns;
}

// What the line told fills the take's row; what it did not tell (no customer has the number, the
// call was answered) leaves what the row holds, such as a name and state typed in the editor.
TEST(CallRows, TheLinesCallerFillsTheRowAndLeavesWhatItDidNotTell) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  db::Query customer(dm.fdbTel);
  customer.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES ('1', :NAME, :OFFICE, :GROUP1, '02-555-0101')");
  customer.SetParam("NAME", Cp(QStringLiteral("홍길동")));
  customer.SetParam("OFFICE", Cp(QStringLiteral("본사")));
  customer.SetParam("GROUP1", Cp(QStringLiteral("거래처")));
  customer.Exec();
  DbCallRows rows(dm.fdbTel);
  const QString id = rows.InsertTakeRow(QDateTime(QDate(2026, 12, 16), QTime(10, 41, 16)),
                                        QStringLiteral("/srv/line1/20261216_104116_000001.wav"));
  ASSERT_FALSE(id.isEmpty());
  db::Query typed(dm.fdbTel);
  typed.SetSQL("UPDATE VESPERMALLOW SET NAME = 'typed', OFFICE = 'desk', GROUP1 = 'g', STATE = 'kept' WHERE OID = :OID");
  typed.SetParam("OID", id.toStdString());
  typed.Exec();

  ASSERT_TRUE(rows.SetLineCaller(id, LineCaller{false, "031-777-0000", false}));
  EXPECT_EQ(CallerColumns(dm.fdbTel, id), (std::map<std::string, std::string>{
                                              {"INOUT", Cp(QStringLiteral("수신"))}, {"TELNO", "031-777-0000"},
                                              {"STATE", "kept"}, {"NAME", "typed"}, {"OFFICE", "desk"}, {"GROUP1", "g"}}));

  ASSERT_TRUE(rows.SetLineCaller(id, LineCaller{true, "02-555-0101", true}));
  EXPECT_EQ(CallerColumns(dm.fdbTel, id),
            (std::map<std::string, std::string>{{"INOUT", Cp(QStringLiteral("발신"))},
                                                {"TELNO", "02-555-0101"},
                                                {"STATE", Cp(kMissedCallState)},
                                                {"NAME", Cp(QStringLiteral("홍길동"))},
                                                {"OFFICE", Cp(QStringLiteral("본사"))},
                                                {"GROUP1", Cp(QStringLiteral("거래처"))}}));

  // A call nobody answered gets a row of its own, filled the same way, without a file.
  const QString missed = rows.InsertMissedCallRow(QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0)),
                                                  LineCaller{false, "02-555-0101", true});
  ASSERT_FALSE(missed.isEmpty());
  EXPECT_EQ(CallerColumns(dm.fdbTel, missed),
            (std::map<std::string, std::string>{{"INOUT", Cp(QStringLiteral("수신"))},
                                                {"TELNO", "02-555-0101"},
                                                {"STATE", Cp(kMissedCallState)},
                                                {"NAME", Cp(QStringLiteral("홍길동"))},
                                                {"OFFICE", Cp(QStringLiteral("본사"))},
                                                {"GROUP1", Cp(QStringLiteral("거래처"))}}));
}

// As both programs write them: on the writer's thread with a connection of its own, attached to
// the data module's connection keeper. A take gets its row, with its file's name and the size of
// its audio. When the data module opens another database (its location was changed), the writer
// says so once and the next take's row goes there, not to the old one.
TEST(CallRows, TakesGetTheirRowsThroughTheWriterBothProgramsUse) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  QueuedCallRows rows(dm.fdbTel, ApplicationFolder() + QStringLiteral("Journal"));
  AttachToKeeper(rows, dm.keeper(), dm.fdbTel);
  int changes = 0;
  QObject::connect(&rows, &QueuedCallRows::databaseChanged, [&] { ++changes; });
  rows.Start();
  AppSettings settings = DefaultAppSettings();
  auto in = std::make_unique<ManualInput>();
  ManualInput* input = in.get();
  Recorder recorder(&settings, std::move(in), std::make_unique<ManualOutput>());
  recorder.SetCallRows(&rows);
  const auto take = [&] {
    recorder.RecordPressed();
    input->Push(std::vector<std::uint8_t>(4096, 128));
    recorder.StopPressed();
    rows.Drain();
    return recorder.PlayerFile();
  };

  const QString first = take();
  EXPECT_TRUE(QFileInfo::exists(first));
  const auto all = Rows(dm.fdbTel);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].recfile, QFileInfo(first).fileName().toStdString());
  EXPECT_EQ(all[0].size, WaveDataSize(first));

  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  const QString moved_folder = moved.path() + QLatin1Char('/');
  QString output;
  ASSERT_EQ(TestDatabase::RunSetup(moved_folder, &output), 0) << output.toStdString();
  IniFile ini(MainSettingsPath());
  ini.WriteString("DATABASE_PATH", "database_address_path",
                  QFile::encodeName(moved_folder + QStringLiteral("Database")).toStdString());
  ASSERT_TRUE(ini.Save());
  dm.DisconnectDatabase();
  ASSERT_TRUE(dm.ConnectDatabase());
  ASSERT_TRUE(WaitUntil([&] { return changes > 0; }));

  const QString second = take();
  const auto there = Rows(dm.fdbTel);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].recfile, QFileInfo(second).fileName().toStdString());
  db::Database old;
  tdb.Attach(old);
  const auto left = Rows(old);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].recfile, QFileInfo(first).fileName().toStdString());
  EXPECT_EQ(changes, 1);
  old.Close();
}

}  // namespace
