// The main window while its Firebird server goes away and comes back: calls are kept, the user is
// told once, and when the server is back the calls are written and the recent list shows them.

#include "app/caller_card.h"
#include "app/main_window.h"
#include "calllog/tel_history_edit_window.h"
#include "calllog/tel_history_window.h"
#include "callrows/call_row_journal.h"
#include "callrows/db_call_rows.h"
#include "config/app_path.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/fake_devices.h"
#include "support/db/firebird_test_server.h"
#include "support/accessibility_walk.h"
#include "support/db/test_database.h"
#include "support/line_signals.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A desk whose database is on the project's Firebird test server, with its window shown.
class DatabaseLost : public ::testing::Test {
 protected:
  // Calls on the connection that get no answer are broken off after this many seconds.
  static constexpr int kConnectTimeout = 3;

  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    qputenv("ISC_USER", server.user().toUtf8());
    qputenv("ISC_PASSWORD", server.password().toUtf8());
    ASSERT_TRUE(UseDatabaseIn(tdb.folder().path()));
    StartDesk();
  }

  void TearDown() override {
    window.reset();
    dm.reset();
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
  }

  // The database location: the file the setup program made in `app_folder` (ending in '/'), on the server.
  bool UseDatabaseIn(const QString& app_folder) {
    IniFile ini(MainSettingsPath());
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
    ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                    QFile::encodeName(app_folder + QStringLiteral("Database")).toStdString());
    return ini.Save();
  }

  // The program as it starts: its data module and its window, shown.
  void StartDesk() {
    dm = std::make_unique<TDm>();
    ASSERT_TRUE(dm->fdbTel.Connected());
    dm->fdbTel.SetConnectTimeout(kConnectTimeout);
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

  // A take made with the window's buttons; the name of its file.
  QString Take() {
    auto* record = window->findChild<QAbstractButton*>("mmbRecord");
    auto* stop = window->findChild<QAbstractButton*>("mmbStop");
    record->click();
    const QString file = QFileInfo(window->recorder().CurrentTakePath()).fileName();
    input->Push(std::vector<std::uint8_t>(4096, 128));
    stop->click();
    return file;
  }

  // The files of the rows the recent list shows.
  QStringList Listed() {
    QStringList files;
    db::DataSet& list = window->recentList().fqrTel();
    if (!list.Active()) return files;
    for (list.First(); !list.Eof(); list.Next()) files << QString::fromStdString(list.FieldByName("RECFILE").AsString());
    return files;
  }

  // The files of the rows in the database in `app_folder`, as another desk sees them.
  QStringList Stored(const QString& app_folder) {
    db::Database other;
    server.OpenAsAnotherDesk(other, app_folder + QStringLiteral("Database/vespermallowdb.fdb"));
    db::Transaction read(other, db::Transaction::Kind::Read);
    db::Query q(other, read);
    q.SetSQL("SELECT RECFILE FROM VESPERMALLOW WHERE RECFILESIZE > 0 ORDER BY STIME");
    q.Exec();
    QStringList files;
    for (; !q.Eof(); q.Next()) files << QString::fromStdString(q.FieldAt(0).AsString());
    return files;
  }

  FirebirdTestServer server;
  TestDatabase tdb;
  std::unique_ptr<TDm> dm;
  ManualInput* input = nullptr;  // owned by the window's recorder
  std::unique_ptr<TfrmVespermallow> window;
};

// The recorder's state line, as a screen reader finds it in the window.
QString ReadStateLine(QAccessibleInterface* iface, int depth = 0) {
  if (!iface || depth > 40 || iface->state().invisible) return {};
  const QString name = iface->text(QAccessible::Name);
  if (name.startsWith(QStringLiteral("녹음기 상태: "))) return name;
  for (int i = 0; i < iface->childCount(); ++i)
    if (QString found = ReadStateLine(iface->child(i), depth + 1); !found.isEmpty()) return found;
  return {};
}

// The line above the recent list says, for as long as it lasts, that the database is away.
TEST_F(DatabaseLost, TheStateLineSaysTheDatabaseIsAwayForAsLongAsItIs) {
  const auto state = [&] { return ReadStateLine(QAccessible::queryAccessibleInterface(window.get())); };
  ASSERT_FALSE(state().isEmpty());
  EXPECT_FALSE(state().contains(QStringLiteral("데이터베이스"))) << state().toStdString();

  server.Halt();
  Take();
  ASSERT_TRUE(WaitUntil([&] { return state().contains(QStringLiteral("데이터베이스 연결 끊김")); })) << state().toStdString();
  // It stays: the one-line notice may change, the state does not until the database is back.
  QTest::qWait(1500);
  EXPECT_TRUE(state().contains(QStringLiteral("데이터베이스 연결 끊김"))) << state().toStdString();
  EXPECT_TRUE(message_box::TakeShown().isEmpty());

  ASSERT_TRUE(server.Resume()) << server.error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !state().contains(QStringLiteral("데이터베이스")); }, 20000)) << state().toStdString();
}

TEST_F(DatabaseLost, KeptCallsAreWrittenAndTheRecentListReloads) {
  EXPECT_TRUE(window->NoticeText().isEmpty());

  server.Halt();
  QStringList files;
  for (int i = 0; i < 2; ++i) files << Take();
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::KeptText(); }));
  EXPECT_TRUE(message_box::TakeShown().isEmpty());  // said in the window, not in a box
  EXPECT_EQ(window->recentList().model()->rowCount(), 0);

  ASSERT_TRUE(server.Resume()) << server.error().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return window->recentList().model()->rowCount() == 2; }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::WrittenText(2); }));
  QStringList listed = Listed();
  listed.sort();
  files.sort();
  EXPECT_EQ(listed, files);
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

// The server stops answering on an open link (a network drop; here its process is stopped): the
// window goes on answering and recording while the call's row waits, and the row is written and
// listed when the server answers again.
TEST_F(DatabaseLost, AServerThatStopsAnsweringDoesNotHoldTheWindow) {
  Take();
  // Listed with its end, so no reload is left for the frozen server.
  ASSERT_TRUE(WaitUntil([&] {
    db::DataSet& list = window->recentList().fqrTel();
    return list.Active() && list.FetchedCount() == 1 && list.FieldByName("RECFILESIZE").AsInteger() > 0;
  }));

  {
    ServerFreeze freeze(server, 30000);
    QElapsedTimer held;
    held.start();
    Take();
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
    Take();
    EXPECT_LT(held.elapsed(), 500);
    ASSERT_TRUE(WaitUntil([&] { return !window->recorder().TakeInProgress(); }, 1000));
  }
  ASSERT_TRUE(WaitUntil([&] { return window->recentList().model()->rowCount() == 3; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return window->NoticeText() == DbCallRows::WrittenText(2); }));
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

// The phone rings while the server does not answer: the card shows the number at once and says the
// rest cannot be read, the window answering all the while; once the server is back, the next ring
// reads the customer.
TEST_F(DatabaseLost, ACallerCardWhileTheServerDoesNotAnswerHoldsNoWindow) {
  db::Query member(dm->fdbTel);
  member.SetSQL("INSERT INTO MEMBER (OID, NAME, TELNO) VALUES ('m1', 'Hong', '  02)123-4567')");
  member.Exec();
  dm->app_settings.sound_level_base = 100;  // a burst alone starts no take
  window->findChild<QCheckBox*>("cbAuto")->click();
  ASSERT_TRUE(WaitUntil([&] { return input->Started(); }));
  int shown = 0;
  QObject::connect(window.get(), &TfrmVespermallow::callerCardShown, [&] { ++shown; });
  auto ring = [&] {
    std::vector<float> line = line_signals::Tone(0.3, 0, 0, 11025);
    line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "021234567"),
                                                      line_signals::Modem::kBell202, 11025, 0.2));
    line_signals::Append(line, line_signals::Tone(3.5, 0, 0, 11025));
    input->Push(line_signals::ToUnsigned8(line));
  };
  CallerCard& card = window->callerCard();
  {
    ServerFreeze freeze(server, 30000);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    QElapsedTimer held;
    held.start();
    ring();
    ASSERT_TRUE(WaitUntil([&] { return card.isVisible(); }, 2000));
    EXPECT_LT(held.elapsed(), 1500);
    EXPECT_TRUE(card.Summary().contains(QStringLiteral("123-4567")));
    ASSERT_TRUE(WaitUntil([&] { return shown == 1; }, 20000));
    EXPECT_TRUE(card.Summary().contains(QStringLiteral("읽을 수 없습니다"))) << card.Summary().toStdString();
    EXPECT_GE(ticks, static_cast<int>(held.elapsed() / 100) - 5);  // no stall of the window
  }
  ring();
  ASSERT_TRUE(WaitUntil([&] { return shown == 2; }, 30000));
  EXPECT_TRUE(card.Summary().contains(QStringLiteral("Hong"))) << card.Summary().toStdString();
}

// The office moves its database (the location in the settings file is changed) and the data
// module opens the new one: the next take's row goes there, where the window's list reads, and
// not to the old database.
TEST_F(DatabaseLost, RowsFollowTheDataModuleToAnotherDatabase) {
  const QString first = Take();
  ASSERT_TRUE(WaitUntil([&] { return Stored(tdb.folder().path()) == QStringList{first}; }));
  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  const QString moved_folder = moved.path() + QLatin1Char('/');
  QString output;
  ASSERT_EQ(TestDatabase::RunSetup(moved_folder, &output), 0) << output.toStdString();

  ASSERT_TRUE(UseDatabaseIn(moved_folder));
  bool opened = false;
  QObject::connect(&dm->keeper(), &ConnectionKeeper::opened, [&] { opened = true; });
  dm->DisconnectDatabase();
  ASSERT_TRUE(dm->ConnectDatabase());
  ASSERT_TRUE(WaitUntil([&] { return opened; }));

  const QString second = Take();
  ASSERT_TRUE(WaitUntil([&] { return Listed() == QStringList{second}; }, 10000)) << Listed().join(' ').toStdString();
  ASSERT_TRUE(WaitUntil([&] { return Stored(moved_folder) == QStringList{second}; }));
  EXPECT_EQ(Stored(tdb.folder().path()), QStringList{first});
}

// A server that stops answering while the user works in other windows (a network drop on an open
// link): neither the call editor's save nor the history search holds the program longer than the
// connect time-out; the call fails like a lost connection, and the data module's connection comes
// back when the server answers again.
TEST_F(DatabaseLost, AServerThatStopsAnsweringHoldsNoWindowLongerThanTheConnectTimeOut) {
  const QString file = Take();
  ASSERT_TRUE(WaitUntil([&] { return Stored(tdb.folder().path()) == QStringList{file}; }));
  ASSERT_TRUE(WaitUntil([&] { return Listed() == QStringList{file}; }));
  const qint64 bound = kConnectTimeout * 1000 + 1500;
  // The program's timers go on: the longest gap between two ticks is the longest hold.
  QElapsedTimer since_tick;
  since_tick.start();
  qint64 longest_hold = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { longest_hold = std::max(longest_hold, since_tick.restart()); });
  tick.start(50);
  QElapsedTimer held;

  // The editor on the take's row, a change typed, and Save pressed while the server is frozen.
  db::DataSet& list = window->recentList().fqrTel();
  list.First();
  window->OpenCallEditor(window.get(), list.FieldByName("OID").AsQString(), &list);
  auto* editor = window->findChild<TfrmTelHistoryEdit*>();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(WaitUntil([&] { return editor->fqrTel().Active(); }));
  auto* name = editor->findChild<QComboBox*>("dbcbName");
  name->setFocus();
  QTest::keyClicks(name->lineEdit(), QStringLiteral("abcd"));
  ASSERT_TRUE(editor->fqrTel().Editing());
  {
    ServerFreeze freeze(server, 30000);
    message_box::QueueAnswer(QMessageBox::Ok);
    held.start();
    editor->findChild<QPushButton*>("bcmdSave")->click();
    EXPECT_LT(held.elapsed(), bound);
    EXPECT_EQ(message_box::TakeShown().size(), 1);  // the save failed, and the user was told
    EXPECT_FALSE(dm->fdbTel.Connected());
  }
  ASSERT_TRUE(WaitUntil([&] { return dm->fdbTel.Connected(); }, 20000));
  delete editor;

  // The history browser: a search while the server is frozen, then again once it answers.
  window->mmbTelsClick();
  TfrmTelHistory* history = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<TfrmTelHistory*>(w)) history = found;
  ASSERT_TRUE(history);
  auto* search = history->findChild<QPushButton*>("bcmdSeek");
  {
    ServerFreeze freeze(server, 30000);
    held.start();
    search->click();
    EXPECT_LT(held.elapsed(), bound);
    EXPECT_FALSE(history->fqrTel().Active());
    EXPECT_FALSE(dm->fdbTel.Connected());
    // The data module tries again meanwhile; no attempt holds the window longer either.
    held.start();
    ASSERT_TRUE(WaitUntil([&] { return held.elapsed() > 2 * bound; }, 3 * bound));
  }
  EXPECT_LT(longest_hold, bound);
  ASSERT_TRUE(WaitUntil([&] { return dm->fdbTel.Connected(); }, 20000));
  search->click();
  EXPECT_TRUE(history->fqrTel().Active() && !history->fqrTel().IsEmpty());
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

// The user ends the program while the server does not answer: it ends within the bound with its
// close steps done (the take completed, the settings saved), the take's row waits in the journal,
// and the next start writes it once.
TEST_F(DatabaseLost, EndingWhileTheServerDoesNotAnswerLeavesTheRowToTheNextStart) {
  const QString before = Take();
  ASSERT_TRUE(WaitUntil([&] { return Stored(tdb.folder().path()) == QStringList{before}; }));
  ASSERT_TRUE(WaitUntil([&] { return Listed() == QStringList{before}; }));
  QString during;
  {
    ServerFreeze freeze(server, 60000);
    window->recorder().RecordPressed();
    during = QFileInfo(window->recorder().CurrentTakePath()).fileName();
    input->Push(std::vector<std::uint8_t>(4096, 128));
    dm->app_settings.main_history_select_limit = 77;
    QElapsedTimer ending;
    ending.start();
    window->close();
    window.reset();
    dm.reset();
    EXPECT_LT(ending.elapsed(), 2 * kConnectTimeout * 1000 + 1500);

    AppSettings saved;
    LoadAppSettings(saved);
    EXPECT_EQ(saved.main_history_select_limit, 77);
    std::vector<PendingCallRow> kept;
    const QDir journal(ApplicationFolder() + QStringLiteral("Journal"));
    for (const QString& name : journal.entryList({QStringLiteral("*.rows")}, QDir::Files)) {
      QFile rows(journal.filePath(name));
      ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
      for (PendingCallRow& row : ParseJournal(rows.readAll())) kept.push_back(row);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(QString::fromStdString(kept[0].recfile), during);
    EXPECT_FALSE(kept[0].open);
    EXPECT_GT(kept[0].size, 0);
  }
  StartDesk();
  ASSERT_TRUE(WaitUntil([&] { return Stored(tdb.folder().path()) == (QStringList{before, during}); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return Listed().size() == 2; }));
}

}  // namespace
