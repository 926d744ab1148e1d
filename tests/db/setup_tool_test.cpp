/*
 * Runs the database setup program through TestDatabase::RunSetup or QProcess and checks what it
 * leaves behind: the folder tree, and a database with the expected dialect, tables, seed row and
 * indices. A second run must keep the existing data. Exit codes are checked for a missing argument
 * (2) and for a path under a regular file (1). Two further tests run the program under an
 * unprivileged user id, and while this process holds an exclusive flock on the shared engine init
 * file; each skips itself when its precondition is not met.
 */
#include "db/query.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(SetupTool, MakesTheFolderAndAnEmptyDatabase) {
  QTemporaryDir temp;
  const QString dir = temp.path() + QStringLiteral("/office");
  QString output;
  ASSERT_EQ(TestDatabase::RunSetup(dir, &output), 0) << output.toStdString();
  // Each of the three subfolders must exist as a directory; the streamed name tells which one
  // failed.
  for (const char* sub : {"System", "Database", "DataVoice"}) EXPECT_TRUE(QFileInfo(dir + "/" + sub).isDir()) << sub;
  const QString path = dir + QStringLiteral("/Database/vespermallowdb.fdb");
  ASSERT_TRUE(QFileInfo::exists(path));

  db::Database fdb;
  fdb.SetDatabaseName(path.toStdString());
  fdb.Open();
  // The setup is expected to create the database with dialect 1 and a character set that is either
  // NONE or unset.
  EXPECT_EQ(ScalarOf(fdb, "SELECT MON$SQL_DIALECT FROM MON$DATABASE").AsInteger(), 1);
  EXPECT_TRUE(ScalarOf(fdb, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").AsString().find("NONE") == 0 ||
              ScalarOf(fdb, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").IsNull());
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                          "('VESPERMALLOW', 'MEMBER', 'ITEMS', 'FTITLE')").AsInteger(), 4);
  // FTITLE is seeded with exactly one row whose first and tenth columns are empty strings, while
  // VESPERMALLOW starts empty.
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM FTITLE WHERE FTITLE1 = '' AND FTITLE10 = ''").AsInteger(), 1);
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW").AsInteger(), 0);
  for (const char* index : {"VESPERMALLOW_OID", "VESPERMALLOW_STIME", "MEMBER_NAME"})
    EXPECT_EQ(ScalarOf(fdb, std::string("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") + index + "'")
                  .AsInteger(), 1) << index;
  // A marker row is written so the second run can show that the existing database was kept rather
  // than recreated.
  db::Query q(fdb);
  q.SetSQL("INSERT INTO MEMBER (OID, NAME) VALUES ('keep', 'me')");
  q.Exec();
  // The connection is closed before the second setup run and opened again after it to read the
  // marker row.
  fdb.Close();

  // A second run keeps the database and says so.
  ASSERT_EQ(TestDatabase::RunSetup(dir, &output), 0) << output.toStdString();
  // The expected Korean phrase means "was not overwritten".
  EXPECT_TRUE(output.contains(QStringLiteral("덮어쓰지 않았습니다"))) << output.toStdString();
  fdb.Open();
  EXPECT_EQ(ScalarOf(fdb, "SELECT NAME FROM MEMBER WHERE OID = 'keep'").AsString(), "me");
}

TEST(SetupTool, RefusesBadArgumentsAndUnwritableFolders) {
  QString output;
  // An empty folder argument gives exit code 2.
  EXPECT_EQ(TestDatabase::RunSetup(QString(), &output), 2);
  QTemporaryDir temp;
  // A regular file placed where a folder is needed makes the target path impossible to create,
  // which the setup reports with exit code 1 and some output.
  QFile blocker(temp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(TestDatabase::RunSetup(temp.path() + "/file/below", &output), 1);
  EXPECT_FALSE(output.isEmpty());
}

}  // namespace

namespace {

// Debian keeps the embedded engine's default lock folder to the firebird group; an ordinary user
// must still be able to make and open a local database.
TEST(SetupTool, WorksForAnOrdinaryUser) {
  // setpriv can only switch user ids when running as root, so the test skips otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  {
    // A build under a private home folder cannot be reached by another user at all.
    QProcess probe;
    // With sh -c, the argument after the script becomes $0, so this checks that uid 65534 can
    // execute the setup program at the given path.
    probe.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", "test -x \"$0\"",
                            TestDatabase::SetupProgram()});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
      GTEST_SKIP() << "the setup program is not reachable for an ordinary user here";
  }
  QTemporaryDir temp;
  // 0x7777 sets every read, write and execute flag of Qt's permission enum, so the switched user
  // can create the target folder inside the temporary one.
  QFile::setPermissions(temp.path(), QFileDevice::Permissions(0x7777));
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both variables are removed so the setup program has to pick its lock location itself.
  env.remove("FIREBIRD_LOCK");
  env.remove("XDG_RUNTIME_DIR");
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", TestDatabase::SetupProgram(),
                            temp.path() + "/user"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
  EXPECT_TRUE(QFileInfo::exists(temp.path() + "/user/Database/vespermallowdb.fdb"));
}

}  // namespace

namespace {

// Another process stuck inside the engine while holding the shared lock folder's init lock must
// not stop a local open of ours.
TEST(SetupTool, NotBlockedByAnotherProcessHoldingTheSharedEngineLock) {
  // The exclusive flock is taken non-blocking and held for the whole run of the setup program; if
  // the file is missing or already locked, the test skips.
  const int fd = ::open("/tmp/firebird/fb_init", O_RDWR);
  if (fd < 0) GTEST_SKIP() << "no shared engine lock folder here";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the shared init lock is busy right now";
  }
  QTemporaryDir temp;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("FIREBIRD_LOCK");
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(TestDatabase::SetupProgram(), {temp.path() + "/app"});
  // The lock is dropped whether or not the program finished; a program still running after 20
  // seconds is killed and waited for, and then the assertion reports the hang.
  const bool finished = process.waitForFinished(20000);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (!finished) {
    process.kill();
    process.waitForFinished();
  }
  ASSERT_TRUE(finished) << "the setup waited for the shared engine lock";
  EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

}  // namespace
