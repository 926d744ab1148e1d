// The main window while its Firebird server goes away and comes back: calls are kept, the user is
// told once, and when the server is back the calls are written and the recent list shows them.

#include "app/main_window.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "recorder/db_call_rows.h"
#include "recorder/fake_devices.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A desk whose database is on the project's Firebird test server, with its window shown.
class DatabaseLost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    qputenv("ISC_USER", server.user().toUtf8());
    qputenv("ISC_PASSWORD", server.password().toUtf8());
    {
      IniFile ini(MainSettingsPath());
      ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
      ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
      ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                      QFile::encodeName(tdb.folder().path() + QStringLiteral("Database")).toStdString());
      ASSERT_TRUE(ini.Save());
    }
    dm = std::make_unique<TDm>();
    ASSERT_TRUE(dm->fdbTel.Connected());
    dm->keeper().SetPauses(200, 800);
    input = new ManualInput;
    auto recorder = std::make_unique<Recorder>(&dm->app_settings, std::unique_ptr<WaveInput>(input),
                                               std::make_unique<ManualOutput>());
    window = std::make_unique<TfrmVespermallow>(*dm, std::move(recorder));
    window->IsOnline = [] { return false; };
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return window->FirstShowDone(); }));
    message_box::TakeShown();
  }

  void TearDown() override {
    window.reset();
    dm.reset();
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
  }

  FirebirdTestServer server;
  TestDatabase tdb;
  std::unique_ptr<TDm> dm;
  ManualInput* input = nullptr;  // owned by the window's recorder
  std::unique_ptr<TfrmVespermallow> window;
};

TEST_F(DatabaseLost, KeptCallsAreWrittenAndTheRecentListReloads) {
  EXPECT_TRUE(window->NoticeText().isEmpty());

  server.Halt();
  QStringList files;
  for (int i = 0; i < 2; ++i) {
    window->recorder().mmbRecordClick();
    files << QFileInfo(window->recorder().CurrentTakePath()).fileName();
    input->Push(std::vector<std::uint8_t>(4096, 128));
    window->recorder().mmbStopClick();
  }
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::KeptText(); }));
  EXPECT_TRUE(message_box::TakeShown().isEmpty());  // said in the window, not in a box
  EXPECT_EQ(window->recentList().model()->rowCount(), 0);

  ASSERT_TRUE(server.Resume()) << server.error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return window->recentList().model()->rowCount() == 2; }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::WrittenText(2); }));
  QStringList listed;
  db::DataSet& list = window->recentList().fqrTel();
  for (list.First(); !list.Eof(); list.Next()) listed << QString::fromStdString(list.FieldByName("RECFILE").AsString());
  listed.sort();
  files.sort();
  EXPECT_EQ(listed, files);
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

// The server stops answering on an open link (a network drop; here its process is stopped): the
// window goes on answering and recording while the call's row waits, and the row is written and
// listed when the server answers again.
TEST_F(DatabaseLost, AServerThatStopsAnsweringDoesNotHoldTheWindow) {
  auto* record = window->findChild<QAbstractButton*>("mmbRecord");
  auto* stop = window->findChild<QAbstractButton*>("mmbStop");
  ASSERT_TRUE(record && stop);
  auto take = [&] {
    record->click();
    input->Push(std::vector<std::uint8_t>(4096, 128));
    stop->click();
  };
  take();
  // Listed with its end, so no reload is left for the frozen server.
  ASSERT_TRUE(WaitUntil([&] {
    db::DataSet& list = window->recentList().fqrTel();
    return list.Active() && list.FetchedCount() == 1 && list.FieldByName("RECFILESIZE").AsInteger() > 0;
  }));

  {
    ServerFreeze freeze(server, 30000);
    QElapsedTimer held;
    held.start();
    take();
    EXPECT_LT(held.elapsed(), 1500);
    ASSERT_TRUE(WaitUntil([&] { return !window->recorder().TakeInProgress(); }, 1000));
    // Meanwhile the window answers: its timers run and a click is handled at once.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::KeptText(); }, 20000));
    EXPECT_GE(ticks, 20);
    held.restart();
    take();
    EXPECT_LT(held.elapsed(), 500);
    ASSERT_TRUE(WaitUntil([&] { return !window->recorder().TakeInProgress(); }, 1000));
  }
  ASSERT_TRUE(WaitUntil([&] { return window->recentList().model()->rowCount() == 3; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::WrittenText(2); }));
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

}  // namespace
