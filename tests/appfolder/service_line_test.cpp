// vespermallow-setup --service run as root into a temporary root, as the README tells an office
// to run it: the line folder belongs to a service account of the test's own and is closed to
// others, and that account, and nothing but the line folder's files, records a call with
// vespermallow-recorder (on the project's Firebird test server, or a local database).

#include "config/ini_file.h"
#include "db/database.h"
#include "db/query.h"
#include "support/audio/test_sound_server.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

int RunProgram(const QString& program, const QStringList& args, QString* output = nullptr,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeout_ms = 60000) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished();
    if (output) *output = QString::fromUtf8(p.readAll()) + QStringLiteral("\n(timed out)");
    return -1;
  }
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A system account (and its group) of the test's own, removed again at the end.
class ThrowawayAccount {
 public:
  ThrowawayAccount()
      : name_(QStringLiteral("vmtest%1").arg(QRandomGenerator::global()->generate() % 1000000)) {
    ok_ = RunProgram(QStringLiteral("useradd"), {"--system", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                          name_}) == 0;
    if (const passwd* p = ok_ ? ::getpwnam(name_.toLatin1().constData()) : nullptr) {
      uid_ = p->pw_uid;
      gid_ = p->pw_gid;
    }
  }
  ~ThrowawayAccount() {
    if (ok_) RunProgram(QStringLiteral("userdel"), {name_});
  }
  bool ok() const { return ok_; }
  const QString& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  QString name_;
  bool ok_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

struct Mode {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

Mode ModeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {0, 0, 0};
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

class ServiceLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the setup is run as root and the call recorded as another account";
    ASSERT_TRUE(account_.ok()) << "useradd failed";
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QFile::setPermissions(root_.path(), QFileDevice::Permissions(0x7755)));
    base_ = root_.path() + QStringLiteral("/srv/vespermallow");
    // The account runs the recorder from here: a build folder may be closed to other accounts.
    recorder_ = root_.path() + QStringLiteral("/vespermallow-recorder");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VM_RECORDER_PROGRAM), recorder_));
    ASSERT_TRUE(QFile::setPermissions(recorder_, QFileDevice::Permissions(0x7755)));
  }

  // The setup as root; `extra` is its environment beyond the test's own.
  int Setup(const QStringList& args, QString* output, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    return RunProgram(TestDatabase::SetupProgram(),
               QStringList{"--service", "--user", account_.name(), "--base", base_} + args, output, env);
  }

  // A call (speech between silences) recorded by vespermallow-recorder as the account, with
  // nothing of the test's environment that could stand in for the line folder's own files.
  QString RecordCallAsTheAccount(const QString& folder, QString* output) {
    const QString call = root_.path() + QStringLiteral("/call.wav");
    if (!QFileInfo::exists(call)) {
      EXPECT_TRUE(test_sounds::SilenceSpeechSilence(call, 1.0, QStringLiteral("Hello, this is the office."), 8.0));
      QFile::setPermissions(call, QFileDevice::Permissions(0x6444));
    }
    QProcessEnvironment env;
    for (const char* keep : {"PATH", "LANG", "LC_ALL", "FIREBIRD"})
      if (qEnvironmentVariableIsSet(keep)) env.insert(QString::fromLatin1(keep), qEnvironmentVariable(keep));
    env.insert(QStringLiteral("VESPERMALLOW_HOME"), folder);
    const int code = RunProgram(QStringLiteral("runuser"), {"-u", account_.name(), "--", recorder_,
                                                     "--input-file", call},
                         output, env, 90000);
    EXPECT_EQ(code, 0) << output->toStdString();
    for (const QString& line : output->split(QLatin1Char('\n'))) {
      const QStringList fields = line.split(QLatin1Char('\t'));
      if (fields.size() == 4) return fields[2];
    }
    return {};
  }

  ThrowawayAccount account_;
  QTemporaryDir root_;
  QString base_;
  QString recorder_;
};

// The README's second line: a line on the shared server database, the sound input by the name
// `vespermallow-recorder --list-inputs` prints, the account from the environment.
TEST_F(ServiceLine, SecondLineOnTheServerDatabaseRecordsACallAsTheServiceAccount) {
  FirebirdTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  TestDatabase shared;  // the line's database, served by the test server
  ASSERT_TRUE(shared.ok()) << shared.error().toStdString();
  const QString server_folder = shared.folder().path() + QStringLiteral("Database");

  TestSoundServer sound;
  QString why;
  ASSERT_TRUE(sound.Start(&why)) << why.toStdString();
  QString listing;
  ASSERT_EQ(RunProgram(QStringLiteral(VM_RECORDER_PROGRAM), {"--list-inputs"}, &listing), 0) << listing.toStdString();
  const QString device = listing.split(QLatin1Char('\n')).first().section(QLatin1Char('\t'), 1);
  ASSERT_FALSE(device.isEmpty()) << listing.toStdString();

  QProcessEnvironment account;
  account.insert(QStringLiteral("ISC_USER"), server.user());
  account.insert(QStringLiteral("ISC_PASSWORD"), server.password());
  QString output;
  ASSERT_EQ(Setup({"--line", "line2", "--input", device, "--server", server.AddressWithPort(), "--server-folder",
                   server_folder},
                  &output, account),
            0)
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("\n  systemctl enable --now vespermallow-recorder@line2\n"))) << output.toStdString();

  const QString line = base_ + QStringLiteral("/line2/");
  const uid_t uid = account_.uid();
  const gid_t gid = account_.gid();
  struct Expect {
    const char* path;
    mode_t mode;
  };
  for (const Expect& e : {Expect{"", 0750}, Expect{"System", 0750}, Expect{"System/vespermallow.ini", 0600},
                          Expect{"System/dbaccount.ini", 0600}, Expect{"DataVoice", 0750}}) {
    const Mode m = ModeOf(line + QString::fromLatin1(e.path));
    EXPECT_EQ(m.uid, uid) << e.path;
    EXPECT_EQ(m.gid, gid) << e.path;
    EXPECT_EQ(m.mode, e.mode) << e.path << " " << std::oct << m.mode;
  }
  EXPECT_FALSE(QFileInfo::exists(line + QStringLiteral("Database"))) << "an unused local database was made";
  const IniFile ini(line + QStringLiteral("System/vespermallow.ini"));
  EXPECT_EQ(ini.ReadString("SECTION_BASE", "RECORD_WAVEIN_DEVICENAME", ""), device.toStdString());
  EXPECT_EQ(ini.ReadInteger("SECTION_BASE", "RECORD_WAVEIN_DEVICEID", -2), 0);
  EXPECT_EQ(ini.ReadString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", ""), (line + "DataVoice/").toStdString());
  EXPECT_EQ(ini.ReadInteger("DATABASE_PATH", "clientserver_mode", 0), 1);
  const IniFile account_file(line + QStringLiteral("System/dbaccount.ini"));
  EXPECT_EQ(account_file.ReadString("DATABASE_ACCOUNT", "user_name", ""), server.user().toStdString());

  const QString take = RecordCallAsTheAccount(line, &output);
  ASSERT_FALSE(take.isEmpty()) << output.toStdString();
  EXPECT_TRUE(take.startsWith(line + QStringLiteral("DataVoice/"))) << take.toStdString();
  const Mode m = ModeOf(take);
  EXPECT_EQ(m.uid, uid);
  EXPECT_EQ(m.mode, 0600u) << "a recording readable by others: " << std::oct << m.mode;

  db::Database db;
  server.OpenAsAnotherDesk(db, server_folder + QStringLiteral("/vespermallowdb.fdb"));
  db::Query q(db);
  q.SetSQL("SELECT RECFILE, RECFILESIZE FROM VESPERMALLOW");
  q.Exec();
  ASSERT_FALSE(q.Eof()) << "no row on the server database";
  EXPECT_EQ(q.FieldAt(0).AsString(), QFileInfo(take).fileName().toStdString());
  EXPECT_GT(q.FieldAt(1).AsInteger(), 0);
}

// One line with its local database, given to an office group: folders setgid and the group's,
// recordings readable (never writable) by it, the database and settings still the account's.
// Run again over a folder the old steps left to root, the setup gives it back and keeps the
// database; over a link the account left in its folder, it writes nothing.
TEST_F(ServiceLine, OneLineWithAnOfficeGroupAndARunOverARootOwnedFolder) {
  const QString group = QStringLiteral("vmoffice%1").arg(QRandomGenerator::global()->generate() % 1000000);
  ASSERT_EQ(RunProgram(QStringLiteral("groupadd"), {"--system", group}), 0);
  struct GroupGone {
    QString name;
    ~GroupGone() { RunProgram(QStringLiteral("groupdel"), {name}); }
  } group_gone{group};
  const gid_t gid = ::getgrnam(group.toLatin1().constData())->gr_gid;

  QString output;
  ASSERT_EQ(Setup({"--group", group}, &output), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("\n  systemctl enable --now vespermallow-recorder\n"))) << output.toStdString();
  const QString line = base_ + QLatin1Char('/');
  ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {"-R", "root:root", line + "DataVoice", line + "System"}), 0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"), {"-R", "go+rwX", line + "DataVoice", line + "System"}), 0);
  ASSERT_EQ(Setup({"--group", group}, &output), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("덮어쓰지 않았습니다"))) << output.toStdString();

  struct Expect {
    const char* path;
    mode_t mode;
  };
  for (const Expect& e : {Expect{"", 02750}, Expect{"System", 02750}, Expect{"System/vespermallow.ini", 0640},
                          Expect{"Database", 02750}, Expect{"Database/vespermallowdb.fdb", 0600},
                          Expect{"DataVoice", 02750}}) {
    const Mode m = ModeOf(line + QString::fromLatin1(e.path));
    EXPECT_EQ(m.uid, account_.uid()) << e.path;
    EXPECT_EQ(m.gid, gid) << e.path;
    EXPECT_EQ(m.mode, e.mode) << e.path << " " << std::oct << m.mode;
  }

  const QString take = RecordCallAsTheAccount(line, &output);
  ASSERT_FALSE(take.isEmpty()) << output.toStdString();
  const Mode m = ModeOf(take);
  EXPECT_EQ(m.uid, account_.uid());
  EXPECT_EQ(m.gid, gid);
  EXPECT_EQ(m.mode, 0640u) << std::oct << m.mode;

  // A link the account put in the place of its settings file is refused, never written through,
  // and the folder is still given back to the account.
  const QString victim = root_.path() + QStringLiteral("/victim");
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root's own\n");
  }
  ASSERT_TRUE(QFile::remove(line + QStringLiteral("System/vespermallow.ini")));
  ASSERT_TRUE(QFile::link(victim, line + QStringLiteral("System/vespermallow.ini")));
  EXPECT_EQ(Setup({"--group", group}, &output), 1) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("링크"))) << output.toStdString();
  QFile f(victim);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("root's own\n"));
  EXPECT_EQ(ModeOf(victim).uid, 0u);
  for (const char* part : {"", "System"}) {
    EXPECT_EQ(ModeOf(line + QString::fromLatin1(part)).uid, account_.uid()) << part;
    EXPECT_EQ(ModeOf(line + QString::fromLatin1(part)).mode, 02750u) << part;
  }
}

// Wrong requests are refused before anything is made.
TEST_F(ServiceLine, WrongRequestsMakeNothing) {
  QTemporaryDir files;
  const QString open_account = files.path() + QStringLiteral("/dbaccount.ini");
  {
    QFile f(open_account);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[DATABASE_ACCOUNT]\nuser_name=SYSDBA\npassword=x\n");
  }
  ASSERT_TRUE(QFile::setPermissions(open_account, QFileDevice::Permissions(0x6644)));
  struct Case {
    QStringList args;
    const char* says;
  };
  const Case cases[] = {
      {{"--line", "../etc"}, "회선 이름"},
      {{"--line", "-x"}, "회선 이름"},
      {{"--user", "no-such-account-here"}, "서비스 계정"},
      {{"--group", "no-such-group-here"}, "그룹"},
      {{"--server", "127.0.0.1/1"}, "--server-folder"},
      {{"--server", "127.0.0.1/1", "--server-folder", "/srv/db"}, "계정"},
      {{"--server", "127.0.0.1/1", "--server-folder", "/srv/db", "--account-file", open_account}, "chmod 600"},
      {{"--input", "no such input device"}, "입력 장치"},
      {{"--recordings", "relative/folder"}, "녹음 폴더"},
  };
  for (const Case& c : cases) {
    QString output;
    EXPECT_EQ(Setup(c.args, &output), 1) << c.args.join(' ').toStdString() << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8(c.says))) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(base_)) << c.args.join(' ').toStdString();
  }
  QString output;
  EXPECT_EQ(RunProgram(TestDatabase::SetupProgram(), {"--service", "extra"}, &output), 2);
  EXPECT_EQ(RunProgram(TestDatabase::SetupProgram(), {"--line", "x", "/tmp/folder"}, &output), 2);
}

}  // namespace
