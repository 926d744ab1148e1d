/*
 * Tests StatisticsRunner, which runs a list of steps against a database named by a connection's
 * settings, on threads other than the caller's. Each step runs its statements and returns an Apply
 * closure. Only the closures of steps that finish in a run not stopped, replaced or failed are
 * seen to take effect. Each run reports progress(done, total) as steps complete and one
 * finished(stopped, error). Start while a run is in progress replaces that run, and Stop cancels
 * the statement in progress. The same holds for several lanes run side by side, and against a
 * server that goes away and comes back.
 */
#include "stats/statistics_runner.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include "db/query.h"

#include <gtest/gtest.h>

namespace {

// A statement that keeps the engine busy for many seconds.
std::int64_t SlowCount(db::Database& db) {
  // A four-way cross join of a system table; counting its rows keeps a statement in progress for
  // Stop or Start to cancel.
  db::Transaction t(db, db::Transaction::Kind::Read);
  db::Query q(db, t);
  q.SetSQL("SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, RDB$FIELDS d");
  q.Exec();
  return q.FieldAt(0).AsInteger();
}

// RDB$DATABASE has one row, so the count is 1, which the tests expect back from their closures.
std::int64_t QuickCount(db::Database& db) {
  db::Transaction t(db, db::Transaction::Kind::Read);
  db::Query q(db, t);
  q.SetSQL("SELECT COUNT(*) FROM RDB$DATABASE");
  q.Exec();
  return q.FieldAt(0).AsInteger();
}

// Records the signals: finished counts runs, so a test waits for the n-th run to end. stopped and
// error hold the latest run's values.
struct Outcome {
  int finished = 0;
  bool stopped = false;
  QString error;
  std::vector<std::pair<int, int>> progress;
};

class StatisticsRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    connection_.SetDatabaseName(tdb_.DatabasePath().toStdString());
    // The runner gets only a path; the steps receive a db::Database from the runner, not
    // connection_.
    runner_ = std::make_unique<StatisticsRunner>(connection_);
    QObject::connect(runner_.get(), &StatisticsRunner::finished, [this](bool stopped, const QString& error) {
      ++seen_.finished;
      seen_.stopped = stopped;
      seen_.error = error;
    });
    QObject::connect(runner_.get(), &StatisticsRunner::progress,
                     [this](int done, int total) { seen_.progress.emplace_back(done, total); });
  }

  TestDatabase tdb_;
  db::Database connection_;  // only its settings are used
  std::unique_ptr<StatisticsRunner> runner_;
  Outcome seen_;
};

TEST_F(StatisticsRunnerTest, StepsRunInOrderOffTheWindowThreadAndReportProgress) {
  const auto window_thread = std::this_thread::get_id();
  std::vector<std::string> applied;
  bool off_thread = true;
  std::vector<StatisticsRunner::Step> steps;
  for (const char* name : {"first", "second", "third"})
    steps.push_back([&, name](db::Database& db) -> StatisticsRunner::Apply {
      // Stays true only if every step ran on a thread other than the test's.
      off_thread = off_thread && std::this_thread::get_id() != window_thread;
      const auto n = QuickCount(db);
      return [&, name, n] { applied.push_back(std::string(name) + "=" + std::to_string(n)); };
    });
  runner_->Start(std::move(steps));
  // Start returns before the steps have run.
  EXPECT_TRUE(runner_->Running());
  ASSERT_TRUE(WaitUntil([&] { return seen_.finished == 1; }));
  EXPECT_TRUE(off_thread);
  EXPECT_EQ(applied, (std::vector<std::string>{"first=1", "second=1", "third=1"}));
  // Progress is reported once per step, in order, out of 3.
  EXPECT_EQ(seen_.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_FALSE(seen_.stopped);
  EXPECT_TRUE(seen_.error.isEmpty());
  EXPECT_FALSE(runner_->Running());
}

TEST_F(StatisticsRunnerTest, StopCancelsTheStatementInProgressAndTheConnectionServesTheNextRun) {
  std::atomic<bool> started{false};
  bool slow_applied = false;
  runner_->Start({[&](db::Database& db) -> StatisticsRunner::Apply {
    started = true;
    SlowCount(db);
    return [&] { slow_applied = true; };
  }});
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  // Gives the slow statement time to be executing when Stop comes.
  QThread::msleep(200);  // well inside the statement
  QElapsedTimer stopping;
  stopping.start();
  runner_->Stop();
  // Checked without waiting: Stop has already reported finished, as stopped.
  EXPECT_EQ(seen_.finished, 1);
  EXPECT_TRUE(seen_.stopped);
  EXPECT_FALSE(runner_->Running());

  // The next run waits only for the cancelled statement to give up, then runs on the same connection.
  std::int64_t quick = -1;
  runner_->Start({[&](db::Database& db) -> StatisticsRunner::Apply {
    const auto n = QuickCount(db);
    return [&, n] { quick = n; };
  }});
  ASSERT_TRUE(WaitUntil([&] { return seen_.finished == 2; }, 10000));
  // Measured from Stop, this stays well under the time the slow count would take, so its statement
  // was cancelled.
  EXPECT_LT(stopping.elapsed(), 5000);
  EXPECT_EQ(quick, 1);
  EXPECT_FALSE(seen_.stopped);
  EXPECT_TRUE(seen_.error.isEmpty()) << seen_.error.toStdString();
  // The stopped step's closure never runs.
  EXPECT_FALSE(slow_applied);
}

TEST_F(StatisticsRunnerTest, ANewRunReplacesTheOneInProgressWhoseResultsAreDropped) {
  std::atomic<bool> started{false};
  std::vector<std::string> applied;
  runner_->Start({[&](db::Database& db) -> StatisticsRunner::Apply {
    started = true;
    SlowCount(db);
    return [&] { applied.push_back("old"); };
  }});
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  // Started while the slow statement is still in progress.
  runner_->Start({[&](db::Database& db) -> StatisticsRunner::Apply {
    QuickCount(db);
    return [&] { applied.push_back("new"); };
  }});
  ASSERT_TRUE(WaitUntil([&] { return seen_.finished == 1; }, 10000));
  // By the one finished signal awaited, only the new run's closure has run.
  EXPECT_EQ(applied, (std::vector<std::string>{"new"}));
  EXPECT_TRUE(seen_.error.isEmpty()) << seen_.error.toStdString();
}

TEST_F(StatisticsRunnerTest, AFailingStatementEndsTheRunWithAKoreanMessage) {
  runner_->Start({[](db::Database& db) -> StatisticsRunner::Apply {
    db::Transaction t(db, db::Transaction::Kind::Read);
    db::Query q(db, t);
    // Neither the table nor the column exists, so Exec fails and the step's empty Apply is never
    // returned.
    q.SetSQL("SELECT NO_SUCH_COLUMN FROM VESPERMALLOW");
    q.Exec();
    return {};
  }});
  ASSERT_TRUE(WaitUntil([&] { return seen_.finished == 1; }));
  EXPECT_TRUE(seen_.error.startsWith(QStringLiteral("통계를 읽을 수 없습니다."))) << seen_.error.toStdString();
}

// Three lanes: the statements run side by side, a quick one's result is in while the slow ones
// still run, Stop cancels every lane's statement, and a failing step cancels the others'.
TEST_F(StatisticsRunnerTest, LanesRunStepsSideBySideAndStopOrAFailureCancelsThemAll) {
  // The third argument is the number of lanes.
  StatisticsRunner lanes(connection_, nullptr, 3);
  Outcome seen;
  QObject::connect(&lanes, &StatisticsRunner::finished, [&](bool stopped, const QString& error) {
    ++seen.finished;
    seen.stopped = stopped;
    seen.error = error;
  });
  QObject::connect(&lanes, &StatisticsRunner::progress, [&](int done, int total) { seen.progress.emplace_back(done, total); });
  std::atomic<int> slow_started{0};
  std::vector<std::string> applied;
  auto slow = [&](db::Database& db) -> StatisticsRunner::Apply {
    ++slow_started;
    SlowCount(db);
    return [&] { applied.push_back("slow"); };
  };
  auto quick = [&](db::Database& db) -> StatisticsRunner::Apply {
    QuickCount(db);
    return [&] { applied.push_back("quick"); };
  };
  lanes.Start({slow, slow, quick});
  // Both slow steps have started and the quick one has applied, so the steps run side by side.
  ASSERT_TRUE(WaitUntil([&] { return slow_started == 2 && !applied.empty(); }, 10000));
  EXPECT_EQ(applied, std::vector<std::string>{"quick"});
  // Only the quick step is done: 1 of 3.
  EXPECT_EQ(seen.progress, (std::vector<std::pair<int, int>>{{1, 3}}));
  QElapsedTimer stopping;
  stopping.start();
  lanes.Stop();
  EXPECT_EQ(seen.finished, 1);
  EXPECT_TRUE(seen.stopped);

  // Every lane serves the next run once its cancelled statement has given up.
  lanes.Start({quick, quick, quick});
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 2; }, 10000));
  EXPECT_LT(stopping.elapsed(), 5000);
  EXPECT_FALSE(seen.stopped);
  EXPECT_TRUE(seen.error.isEmpty()) << seen.error.toStdString();
  // The one quick result from the first run, plus three from this run.
  EXPECT_EQ(applied, (std::vector<std::string>{"quick", "quick", "quick", "quick"}));

  // A failure in one lane ends the run at once; the slow statement in another is cancelled.
  slow_started = 0;
  lanes.Start({slow, [&](db::Database& db) -> StatisticsRunner::Apply {
                 while (slow_started == 0) QThread::msleep(5);
                 db::Transaction t(db, db::Transaction::Kind::Read);
                 db::Query q(db, t);
                 q.SetSQL("SELECT NO_SUCH_COLUMN FROM VESPERMALLOW");
                 q.Exec();
                 return {};
               }});
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 3; }, 10000));
  EXPECT_TRUE(seen.error.startsWith(QStringLiteral("통계를 읽을 수 없습니다."))) << seen.error.toStdString();
  EXPECT_FALSE(lanes.Running());
  // After the failure, a new run still works on the lanes.
  lanes.Start({quick});
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 4; }, 10000));
  EXPECT_TRUE(seen.error.isEmpty()) << seen.error.toStdString();
  // No slow step's closure ran in any run.
  EXPECT_EQ(std::count(applied.begin(), applied.end(), "slow"), 0);
}

// On a shared database: a server that went away ends the run with a message, and once it is back
// the next run connects again by itself.
TEST(StatisticsRunnerOnAServer, AServerThatWentAwayIsReportedAndTheNextRunConnectsAgain) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  FirebirdTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  db::Database desk;
  // Opens the test database through the server, and the runner is built from this connection.
  server.OpenAsAnotherDesk(desk, tdb.DatabasePath());
  StatisticsRunner runner(desk);
  // Closed at once; the runs still connect, so they do not use this open connection.
  desk.Close();
  Outcome seen;
  QObject::connect(&runner, &StatisticsRunner::finished, [&](bool stopped, const QString& error) {
    ++seen.finished;
    seen.stopped = stopped;
    seen.error = error;
  });
  std::int64_t count = -1;
  auto run = [&] {
    // Reset so that a run whose closure never runs leaves -1.
    count = -1;
    runner.Start({[&](db::Database& db) -> StatisticsRunner::Apply {
      const auto n = QuickCount(db);
      return [&, n] { count = n; };
    }});
  };
  run();
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 1; }, 20000));
  EXPECT_EQ(count, 1);

  // With the server halted, the run ends with an error and its closure does not run.
  server.Halt();
  run();
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 2; }, 30000));
  EXPECT_FALSE(seen.error.isEmpty());
  EXPECT_EQ(count, -1);

  // Once the server is back, the next run connects again by itself, with nothing called on the
  // runner.
  ASSERT_TRUE(server.Resume()) << server.error().toStdString();
  run();
  ASSERT_TRUE(WaitUntil([&] { return seen.finished == 3; }, 30000));
  EXPECT_TRUE(seen.error.isEmpty()) << seen.error.toStdString();
  EXPECT_EQ(count, 1);
}

}  // namespace
