// Two desks on one server database: a line recording in another process (vespermallow-recorder)
// and this desk's window. The other desk's take shows on this desk's recent list within two seconds
// of its row's commit, at its start and at its end, without a reload by the user, and the row the
// user highlighted stays highlighted in its column.

#include "app/main_window.h"
#include "config/app_path.h"
#include "config/cp949.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "recorder/fake_devices.h"
#include "support/audio/test_sound_server.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void PointAtServer(IniFile& ini, const FirebirdTestServer& server, const QString& app_folder) {
  ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
  ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
  ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                  QFile::encodeName(app_folder + QStringLiteral("Database")).toStdString());
}

// What the other desk's row looks like to an attachment that reads it again and again.
struct Seen {
  qint64 started = -1;  // ms on `clock` when the row was first there
  qint64 ended = -1;    // ... and first complete (its size written)
};

TEST(LiveCalls, AnotherDesksTakeShowsOnTheRecentListWithinTwoSeconds) {
  FirebirdTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  qputenv("ISC_USER", server.user().toUtf8());
  qputenv("ISC_PASSWORD", server.password().toUtf8());
  {
    IniFile ini(MainSettingsPath());
    PointAtServer(ini, server, tdb.folder().path());
    ASSERT_TRUE(ini.Save());
  }

  // This desk, with three older calls listed and the user on the second one, in its name column.
  auto dm = std::make_unique<TDm>();
  ASSERT_TRUE(dm->fdbTel.Connected());
  {
    db::DataSet ds(dm->fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    for (int i = 1; i <= 3; ++i) {
      ds.Append();
      ds.FieldByName("OID").SetAsString(MakeRecordId(i, QDateTime::currentDateTime().addSecs(-3600)));
      ds.FieldByName("RECFILE").SetAsString("old_" + std::to_string(i) + ".wav");
      ds.Post();
    }
  }
  auto window = std::make_unique<TfrmVespermallow>(
      *dm, std::make_unique<Recorder>(&dm->app_settings, std::make_unique<ManualInput>(), std::make_unique<ManualOutput>()));
  window->IsOnline = [] { return false; };
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->FirstShowDone(); }));
  RecentCallList& list = window->recentList();
  ASSERT_EQ(list.model()->rowCount(), 3);
  QTableView* grid = list.rdgTel();
  const int name_column = 2;
  grid->setCurrentIndex(list.model()->index(1, name_column));
  const QString chosen = list.model()->index(1, 4).data().toString();
  ASSERT_EQ(chosen, QStringLiteral("old_2.wav"));

  // The other desk: a line of its own, one call of three seconds.
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  const QString folder = other.path() + QLatin1Char('/');
  QDir().mkpath(folder + QStringLiteral("System"));
  QDir().mkpath(folder + QStringLiteral("DataVoice"));
  {
    IniFile ini(folder + QStringLiteral("System/vespermallow.ini"));
    ini.WriteString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", QFile::encodeName(folder + "DataVoice/").toStdString());
    ini.WriteString("SECTION_BASE", "sound_level_endtimes", "1");
    PointAtServer(ini, server, tdb.folder().path());
    ASSERT_TRUE(ini.Save());
  }
  const QString lead = folder + QStringLiteral("lead.wav"), tone = folder + QStringLiteral("tone.wav");
  const QString calls = folder + QStringLiteral("calls.wav");
  ASSERT_TRUE(test_sounds::Tone(lead, 1.0, 0, 0));
  ASSERT_TRUE(test_sounds::Tone(tone, 3.0, 440, 0.5));
  ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {lead, tone, lead, lead, lead, calls}), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), folder);
  env.insert(QStringLiteral("VESPERMALLOW_INPUT_START"),
             QString::number(QDateTime::currentDateTimeUtc().addMSecs(3000).toMSecsSinceEpoch()));
  QProcess recorder;
  recorder.setProcessEnvironment(env);
  recorder.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), calls});
  ASSERT_TRUE(recorder.waitForStarted());

  // Both desks' views, side by side in time: the rows as committed, and this desk's list.
  db::Database watcher;
  server.OpenAsAnotherDesk(watcher, tdb.DatabasePath());
  QElapsedTimer clock;
  clock.start();
  Seen committed, listed;
  std::string file;
  const auto look = [&] {
    db::Transaction read(watcher, db::Transaction::Kind::Read);
    db::Query q(watcher, read);
    q.SetSQL("SELECT RECFILE, RECFILESIZE FROM VESPERMALLOW WHERE RECFILE NOT LIKE 'old_%'");
    q.Exec();
    if (!q.Eof()) {
      file = q.FieldAt(0).AsString();
      if (committed.started < 0) committed.started = clock.elapsed();
      if (committed.ended < 0 && q.FieldAt(1).AsInteger() > 0) committed.ended = clock.elapsed();
    }
    q.Close();
    if (!file.empty() && list.model()->rowCount() == 4 && list.model()->index(0, 4).data().toString() == QString::fromStdString(file)) {
      if (listed.started < 0) listed.started = clock.elapsed();
      if (listed.ended < 0 && list.model()->index(0, 6).data().toLongLong() > 0) listed.ended = clock.elapsed();
    }
    return listed.ended >= 0 || recorder.state() == QProcess::NotRunning;
  };
  WaitUntil(look, 30000);
  WaitUntil([&] { look(); return listed.ended >= 0; }, 3000);
  ASSERT_TRUE(recorder.waitForFinished(20000));
  ASSERT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().toStdString();

  ASSERT_GE(committed.started, 0) << "the other desk wrote no row";
  ASSERT_GE(committed.ended, 0) << "the other desk did not complete its row";
  ASSERT_GE(listed.started, 0) << "the take's row never showed on this desk";
  ASSERT_GE(listed.ended, 0) << "the take's end never showed on this desk";
  EXPECT_LT(listed.started - committed.started, 2000);
  EXPECT_LT(listed.ended - committed.ended, 2000);
  // Shown while the take lasted, not only after it.
  EXPECT_LT(listed.started, committed.ended);

  // The user's row is still the highlighted one, in the column the user was in.
  const QModelIndex current = grid->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(list.model()->index(current.row(), 4).data().toString(), chosen);
  EXPECT_EQ(current.column(), name_column);
  EXPECT_EQ(current.row(), 2);

  window.reset();
  dm.reset();
  qunsetenv("ISC_USER");
  qunsetenv("ISC_PASSWORD");
}

}  // namespace
