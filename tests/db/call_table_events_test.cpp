// The call table's event: every committed change of a call row reaches a listener on another
// attachment, on the embedded engine and through a server, also after the server was restarted.

#include "db/call_table_events.h"
#include "db/database.h"
#include "db/query.h"
#include "db/schema_upgrade.h"
#include "db_test_util.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace {

void Execute(db::Database& database, const std::string& sql) { database.ExecuteImmediate(sql); }

// Counts the listener's `changed` signals as the window's thread receives them.
struct Heard {
  explicit Heard(CallTableEvents& events) {
    QObject::connect(&events, &CallTableEvents::changed, &events, [this] { ++count; });
  }
  // Waits until the count has grown past `before`; the milliseconds it took, or -1.
  qint64 After(int before, int timeout_ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    if (!WaitUntil([&] { return count > before; }, timeout_ms)) return -1;
    return timer.elapsed();
  }
  int count = 0;
};

// Every kind of change (a take's new row, its end, a row deleted) is heard within two seconds.
void ExpectEveryChangeHeard(db::Database& other, CallTableEvents& events, Heard& heard) {
  ASSERT_TRUE(WaitUntil([&] { return events.Listening(); }, 10000));
  // The first wait after attaching may report at once; what follows is what counts.
  WaitUntil([] { return false; }, 300);
  const char* changes[] = {
      "INSERT INTO VESPERMALLOW (OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE) VALUES "
      "('261217:101500:000001', 'x', '2026-12-17 10:15:00', '2026-12-17 10:15:00', 'a.wav', 0)",
      "UPDATE VESPERMALLOW SET ETIME = '2026-12-17 10:16:00', RECFILESIZE = 4096 WHERE OID = '261217:101500:000001'",
      "DELETE FROM VESPERMALLOW WHERE OID = '261217:101500:000001'",
  };
  for (const char* sql : changes) {
    const int before = heard.count;
    Execute(other, sql);
    const qint64 took = heard.After(before);
    EXPECT_GE(took, 0) << "not heard: " << sql;
    EXPECT_LT(took, 2000) << sql;
  }
  // A change of another table says nothing.
  WaitUntil([] { return false; }, 300);
  const int before = heard.count;
  Execute(other, "INSERT INTO MEMBER (OID, NAME) VALUES ('m1', 'n')");
  EXPECT_EQ(heard.After(before, 1000), -1);
}

TEST(CallTableEvents, EmbeddedNewDatabaseTellsEveryChange) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database other;
  tdb.Attach(other);
  CallTableEvents events;
  Heard heard(events);
  db::ConnectionSettings settings;
  settings.database_name = tdb.DatabasePath().toStdString();
  events.Start(settings);
  ExpectEveryChangeHeard(other, events, heard);
  events.Stop();
  EXPECT_FALSE(events.Listening());
}

// A database made before the trigger existed gets it when a program connects; what it held stays.
TEST(CallTableEvents, OlderDatabaseGetsTheTriggerOnConnecting) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database other;
  tdb.Attach(other);
  Execute(other, "INSERT INTO VESPERMALLOW (OID, RECFILE) VALUES ('261217:090000:000001', 'old.wav')");
  Execute(other, std::string("DROP TRIGGER ") + kCallTableEvent);
  ASSERT_EQ(ScalarOf(other, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VESPERMALLOW_CHANGED'").AsInteger(), 0);
  UpgradeSchema(other);
  UpgradeSchema(other);  // a second desk connecting finds it there
  EXPECT_EQ(ScalarOf(other, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VESPERMALLOW_CHANGED'").AsInteger(), 1);
  EXPECT_EQ(ScalarOf(other, "SELECT RECFILE FROM VESPERMALLOW").AsString(), "old.wav");

  CallTableEvents events;
  Heard heard(events);
  db::ConnectionSettings settings;
  settings.database_name = tdb.DatabasePath().toStdString();
  events.Start(settings);
  ExpectEveryChangeHeard(other, events, heard);
}

TEST(CallTableEvents, ThroughAServerAndAcrossItsRestart) {
  FirebirdTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database other;
  server.OpenAsAnotherDesk(other, tdb.DatabasePath());
  CallTableEvents events;
  events.SetRetryPause(std::chrono::milliseconds(300));
  Heard heard(events);
  db::ConnectionSettings settings;
  settings.database_name = (server.AddressWithPort() + QLatin1Char(':') + tdb.DatabasePath()).toStdString();
  settings.user_name = server.user().toStdString();
  settings.password = server.password().toStdString();
  events.Start(settings);
  ExpectEveryChangeHeard(other, events, heard);

  server.Halt();
  ASSERT_TRUE(WaitUntil([&] { return !events.Listening(); }, 5000)) << "the lost link was not noticed";
  ASSERT_TRUE(server.Resume()) << server.error().toStdString();
  // Back: told once (rows may have changed meanwhile), and listening again.
  const int before = heard.count;
  ASSERT_GE(heard.After(before, 15000), 0);
  other.Close();
  server.OpenAsAnotherDesk(other, tdb.DatabasePath());
  ExpectEveryChangeHeard(other, events, heard);

  // Stopping while the server does not answer does not wait for it.
  server.Freeze();
  WaitUntil([] { return false; }, 300);
  QElapsedTimer stopping;
  stopping.start();
  events.Stop();
  EXPECT_LT(stopping.elapsed(), 3000);
  server.Thaw();
}

}  // namespace
