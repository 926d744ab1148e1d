#include "config/app_settings.h"
#include "config/ini_file.h"
#include "config/office_profile.h"
#include "db/backup_claim.h"
#include "db/credentials.h"
#include "db/daily_backup.h"
#include "db/scheduled_backup.h"
#include "support/db/backup_check.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "db/table_statements.h"
#include "db_test_util.h"
#include "support/wait_until.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Sets or clears environment variables for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value.toLocal8Bit());
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

class ServerTest : public ::testing::Test {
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
  }
  // Server mode in the settings file: the database of `tdb`, as the server sees it.
  void PointAt(const QString& host) {
    IniFile ini(MainSettingsPath());
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", host.toStdString());
    ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                    QFile::encodeName(tdb.folder().path() + QStringLiteral("Database")).toStdString());
    ASSERT_TRUE(ini.Save());
  }

  static FirebirdTestServer* server_;
  static bool started_;
  TestDatabase tdb;
};

FirebirdTestServer* ServerTest::server_ = nullptr;
bool ServerTest::started_ = false;

TEST_F(ServerTest, ConnectsByHostNameAndByAddress) {
  PointAt(server_->HostNameWithPort());
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  EXPECT_EQ(dm.fdbTel.DatabaseName().rfind(QStringLiteral("127.0.0.1/%1:").arg(server_->port()).toStdString(), 0), 0u)
      << dm.fdbTel.DatabaseName();
  {
    db::DataSet ds(dm.fdbTel);
    ApplyTableStatements(ds, MemberTableStatements());
    ds.Open();
    ds.Insert();
    ds.FieldByName("OID").SetAsString("S1");
    ds.FieldByName("NAME").SetAsString(Cp(u"서버 홍길동"));
    ds.Post();
  }
  dm.DisconnectDatabase();

  PointAt(server_->AddressWithPort());
  ASSERT_TRUE(dm.ConnectDatabase());
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT NAME FROM MEMBER WHERE OID = 'S1'").AsString(), Cp(u"서버 홍길동"));
  // Through the server the connection is remote, not embedded.
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
                                "CURRENT_CONNECTION").AsString().substr(0, 4), "TCPv");
  EXPECT_FALSE(QFile::exists(tdb.folder().File("restruct.rbd")));
}

// The server makes the backup and streams it back: the file lands in our own folder on this machine.
TEST_F(ServerTest, BackupOfAServerDatabaseRestoresToTheSameRows) {
  PointAt(server_->AddressWithPort());
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  {
    db::DataSet ds(dm.fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    for (int i = 0; i < 200; ++i) {
      ds.Append();
      ds.FieldByName("OID").SetAsString("S" + std::to_string(i));
      ds.FieldByName("NAME").SetAsString(Cp(u"서버 손님"));
      ds.FieldByName("MEMO1").SetAsString(std::string(static_cast<std::size_t>(i * 53 % 2000), 'x'));
      ds.Post();
    }
  }
  const CallRowsDigest before = DigestCallRows(dm.fdbTel);
  ASSERT_EQ(before.count, 200);

  QTemporaryDir backups;
  const db::BackupOutcome outcome = db::MakeBackup(dm.database_location, backups.path(), 5);
  ASSERT_TRUE(outcome.made) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.file.startsWith(backups.path()));

  QString output;
  const QString target = backups.filePath("restored.fdb");
  ASSERT_TRUE(RestoreWithGbak(outcome.file, target, &output)) << output.toStdString();
  db::Database copy;
  copy.SetDatabaseName(QFile::encodeName(target).toStdString());
  copy.Open();
  EXPECT_EQ(DigestCallRows(copy), before);

  // A wrong password: reported, and no half file left behind.
  ScopedEnv wrong("ISC_PASSWORD", QStringLiteral("wrong-") + server_->password());
  QTemporaryDir none;
  const db::BackupOutcome refused = db::MakeBackup(dm.database_location, none.path(), 5);
  EXPECT_FALSE(refused.made);
  EXPECT_FALSE(refused.error.isEmpty());
  EXPECT_FALSE(refused.error.contains(server_->password()));
  EXPECT_TRUE(QDir(none.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ServerTest, AccountFromAnOwnerOnlyFile) {
  PointAt(server_->AddressWithPort());
  ScopedEnv user("ISC_USER", QString());
  ScopedEnv password("ISC_PASSWORD", QString());
  const QString path = tdb.folder().File("System/dbaccount.ini");
  tdb.folder().WriteFile("System/dbaccount.ini",
                         QStringLiteral("[DATABASE_ACCOUNT]\r\nuser_name=%1\r\npassword=%2\r\n")
                             .arg(server_->user(), server_->password())
                             .toLatin1());
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  {
    TDm dm;  // readable by others: not used, so no account and no connection
    EXPECT_FALSE(dm.fdbTel.Connected());
    QString reason;
    EXPECT_FALSE(LoadDatabaseCredentials(&reason).has_value());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(server_->password()));
  }
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  TDm dm;
  EXPECT_TRUE(dm.fdbTel.Connected());
}

TEST_F(ServerTest, WrongPasswordAndUnreachableServerFailQuickly) {
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", QStringLiteral("wrong-") + server_->password());
  PointAt(server_->AddressWithPort());
  QElapsedTimer timer;
  timer.start();
  TDm dm;  // one wrong password only: the server slows down repeated failed logins
  EXPECT_FALSE(dm.fdbTel.Connected());
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(QFile::exists(tdb.folder().File("restruct.rbd")));

  // Nothing listens on this port.
  FirebirdTestServer closed;
  PointAt(QStringLiteral("127.0.0.1/1"));
  dm.DisconnectDatabase();  // a real attempt each time, not the pause between the keeper's attempts
  timer.restart();
  EXPECT_FALSE(dm.ConnectDatabase());
  EXPECT_LT(timer.elapsed(), 5000);
  PointAt(QStringLiteral("no-such-host.invalid"));
  dm.DisconnectDatabase();
  timer.restart();
  EXPECT_FALSE(dm.ConnectDatabase());
  EXPECT_LT(timer.elapsed(), 8000);
}

// Recorders on one database (several lines) make one backup a day between them: the first claims
// the day; the others find it being made, or made; a claim given up, or left by a program that
// died, goes to the next one. A database made before the claims' table gets it on connecting.
TEST_F(ServerTest, ProgramsSharingADatabaseClaimOneBackupADay) {
  PointAt(server_->AddressWithPort());
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  {
    TDm dm;
    ASSERT_TRUE(dm.fdbTel.Connected());
    dm.fdbTel.ExecuteImmediate("DROP TABLE BACKUP_DAY");
  }
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  db::Database a, b;
  a.CopyConnectionSettings(dm.fdbTel);
  b.CopyConnectionSettings(dm.fdbTel);
  a.Open();
  b.Open();
  using db::BackupClaim;
  using std::chrono::minutes;
  const QDateTime nine(QDate(2026, 12, 17), QTime(9, 0));
  const QString day = QStringLiteral("2026-12-17");
  EXPECT_EQ(db::ClaimBackupDay(a, day, "line1", nine, minutes(120)), BackupClaim::kOurs);
  EXPECT_EQ(db::ClaimBackupDay(b, day, "line2", nine.addSecs(60), minutes(120)), BackupClaim::kBeingMade);
  db::SettleBackupDay(a, day, "line1", false, nine.addSecs(90));  // failed: given up
  EXPECT_EQ(db::ClaimBackupDay(b, day, "line2", nine.addSecs(120), minutes(120)), BackupClaim::kOurs);
  db::SettleBackupDay(b, day, "line2", true, nine.addSecs(180));
  EXPECT_EQ(db::ClaimBackupDay(a, day, "line1", nine.addSecs(3 * 3600), minutes(120)), BackupClaim::kMade);

  // A claimant that died: its claim is taken over once stale, by one program only.
  const QString next = QStringLiteral("2026-12-18");
  const QDateTime later = nine.addDays(1);
  EXPECT_EQ(db::ClaimBackupDay(a, next, "line1", later, minutes(120)), BackupClaim::kOurs);
  EXPECT_EQ(db::ClaimBackupDay(b, next, "line2", later.addSecs(3600), minutes(120)), BackupClaim::kBeingMade);
  EXPECT_EQ(db::ClaimBackupDay(b, next, "line2", later.addSecs(3 * 3600), minutes(120)), BackupClaim::kOurs);
  EXPECT_EQ(db::ClaimBackupDay(a, next, "line3", later.addSecs(3 * 3600 + 60), minutes(120)), BackupClaim::kBeingMade);
  // The first claimant, back, cannot settle a claim that is no longer its own.
  db::SettleBackupDay(a, next, "line1", true, later.addSecs(3 * 3600 + 90));
  EXPECT_EQ(db::ClaimBackupDay(a, next, "line3", later.addSecs(3 * 3600 + 120), minutes(120)), BackupClaim::kBeingMade);
}

// A backup is complete or not there: a cancelled (or killed) one leaves no file under a backup's
// name, an unfinished file is never counted as one of the kept backups, and one nobody has written
// to for an hour is cleared away.
TEST_F(ServerTest, OnlyCompleteBackupsCarryABackupsNameAndCount) {
  PointAt(server_->AddressWithPort());
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  QTemporaryDir dir;
  const auto write = [&](const QString& name, const QDateTime& modified) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  };
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 1; i <= 5; ++i) write(QStringLiteral("vespermallowdb-2026010%1-000000.fbk").arg(i), now.addDays(-20 + i));
  write(QStringLiteral("vespermallowdb-20260106-000000.fbk.part"), now.addSecs(-2 * 3600));
  write(QStringLiteral("vespermallowdb-20260107-000000.fbk.part"), now.addSecs(-60));

  db::BackupProgress cancelled;
  cancelled.cancel = true;
  const db::BackupOutcome stopped = db::MakeBackup(dm.database_location, dir.path(), 5, &cancelled);
  EXPECT_FALSE(stopped.made);
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.fbk")}, QDir::Files).size(), 5);

  const db::BackupOutcome made = db::MakeBackup(dm.database_location, dir.path(), 5);
  ASSERT_TRUE(made.made) << made.error.toStdString();
  const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left, (QStringList{QStringLiteral("vespermallowdb-20260102-000000.fbk"),
                               QStringLiteral("vespermallowdb-20260103-000000.fbk"),
                               QStringLiteral("vespermallowdb-20260104-000000.fbk"),
                               QStringLiteral("vespermallowdb-20260105-000000.fbk"),
                               QStringLiteral("vespermallowdb-20260107-000000.fbk.part"),
                               QFileInfo(made.file).fileName()}));
  QString output;
  ASSERT_TRUE(RestoreWithGbak(made.file, dir.filePath(QStringLiteral("restored.fdb")), &output)) << output.toStdString();
}

// The service's daily backup: a folder nobody has backed up yet is backed up at its first start
// (the settings file holds no date for it), and stamped; a server that stops answering ends the
// backup as failed within the silence limit, leaves no unfinished file once it answers again, and
// the day is not stamped.
TEST_F(ServerTest, TheDailyBackupCoversAFreshFolderAndIsBoundedByASilentServer) {
  PointAt(server_->AddressWithPort());
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  const auto stamp = [](const std::string& date) {
    IniFile ini(MainSettingsPath());
    ini.WriteString("USER_INFO", "backup_lastdate", date);
    ASSERT_TRUE(ini.Save());
  };
  stamp("");
  ASSERT_FALSE(db::BackupDateStamped());
  const QString folder = db::BackupFolder();
  const auto run = [](db::DailyBackup& backup) {
    std::optional<db::BackupOutcome> outcome;
    QObject::connect(&backup, &db::DailyBackup::finished, [&](const db::BackupOutcome& o) { outcome = o; });
    backup.Start();
    EXPECT_TRUE(WaitUntil([&] { return outcome.has_value(); }, 30000));
    return outcome.value_or(db::BackupOutcome{});
  };
  {
    db::DailyBackup backup;
    const db::BackupOutcome outcome = run(backup);
    ASSERT_TRUE(outcome.made) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.file.startsWith(folder));
    EXPECT_TRUE(db::BackupDateStamped());
    EXPECT_FALSE(backup.CheckNow()) << "made today: not due again";
  }
  {
    TDm dm;
    dm.fdbTel.ExecuteImmediate("DELETE FROM BACKUP_DAY");
  }
  stamp("2020-01-01");
  {
    db::DailyBackup backup;
    backup.SetSilenceLimit(std::chrono::seconds(2));
    ServerFreeze freeze(*server_, 60000);
    QElapsedTimer held;
    held.start();
    const db::BackupOutcome outcome = run(backup);
    EXPECT_LT(held.elapsed(), 10000);
    EXPECT_FALSE(outcome.made);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("응답하지 않아"))) << outcome.error.toStdString();
    freeze.Thaw();
  }
  OfficeProfile profile;
  LoadOfficeProfile(profile);
  EXPECT_EQ(profile.backup_lastdate.str(), "2020-01-01");
  EXPECT_TRUE(WaitUntil([&] { return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty(); }, 30000));
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.fbk")}, QDir::Files).size(), 1);
}

// Last: stops the server under an open connection.
TEST_F(ServerTest, ServerGoingAwayRaisesInsteadOfCrashing) {
  ScopedEnv user("ISC_USER", server_->user());
  ScopedEnv password("ISC_PASSWORD", server_->password());
  PointAt(server_->AddressWithPort());
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  server_->Stop();
  db::DataSet ds(dm.fdbTel);
  ds.SetSelectSQL("SELECT * FROM MEMBER");
  EXPECT_THROW(ds.Open(), db::DbError);
  AppSettings s;
  QElapsedTimer timer;
  timer.start();
  dm.LoadSettings(s);  // the titles: quiet on a broken connection
  dm.DisconnectDatabase();
  EXPECT_FALSE(dm.ConnectDatabase());
  EXPECT_LT(timer.elapsed(), 5000);
  started_ = false;
}

}  // namespace
