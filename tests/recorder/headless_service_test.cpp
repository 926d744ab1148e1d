// vespermallow-recorder under a service manager: the messages it sends to a notify socket of the
// test's own (as systemd's Type=notify gets them) and what `--status` says about it.

#include "config/app_settings.h"
#include "config/cp949.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A unix datagram socket bound in a folder of its own, read without blocking.
class NotifySocket {
 public:
  NotifySocket() {
    path_ = dir_.filePath(QStringLiteral("notify"));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path_);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }
  QString path() const { return path_; }
  // Every message received so far, each a list of its lines.
  const std::vector<QStringList>& Read() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      messages_.push_back(QString::fromUtf8(buffer, static_cast<int>(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    return messages_;
  }
  int Count(const QString& line) {
    int count = 0;
    for (const QStringList& m : Read()) count += static_cast<int>(m.count(line));
    return count;
  }
  QStringList Statuses() {
    QStringList out;
    for (const QStringList& m : Read())
      for (const QString& l : m)
        if (l.startsWith(QLatin1String("STATUS="))) out << l.mid(7);
    return out;
  }

 private:
  QTemporaryDir dir_;
  QString path_;
  int fd_ = -1;
  bool bound_ = false;
  std::vector<QStringList> messages_;
};

QProcessEnvironment ServiceEnvironment(const TestDatabase& tdb, const NotifySocket& socket, int watchdog_ms) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), tdb.folder().path());
  env.insert(QStringLiteral("NOTIFY_SOCKET"), socket.path());
  env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdog_ms * 1000LL));
  return env;
}

// Waits for the process to end while reading the socket, as systemd does: a datagram socket
// nobody reads holds up its sender once a few messages are queued.
bool WaitForEnd(QProcess& process, NotifySocket& socket, int ms) {
  QDeadlineTimer deadline(ms);
  while (!process.waitForFinished(100)) {
    socket.Read();
    if (deadline.hasExpired()) return false;
  }
  socket.Read();
  return true;
}

// `--status` for the folder: its exit status and what it printed.
std::pair<int, QString> StatusOf(const QString& folder) {
  QProcess status;
  status.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--status"), folder});
  if (!status.waitForFinished(10000)) return {-1, {}};
  return {status.exitCode(), QString::fromUtf8(status.readAllStandardOutput())};
}

TEST(HeadlessService, SaysReadyWhatItDoesAndFeedsTheWatchdog) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  NotifySocket socket;
  ASSERT_TRUE(socket.bound());
  const QString line = tdb.folder().File(QStringLiteral("line.wav"));
  ASSERT_TRUE(test_sounds::SilenceSpeechSilence(line, 3.0, QStringLiteral("Good morning, this is the office."), 8.0));

  EXPECT_EQ(StatusOf(tdb.folder().path()).first, 3);  // nothing running yet
  QProcess process;
  process.setProcessEnvironment(ServiceEnvironment(tdb, socket, 2000));
  process.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), line});
  ASSERT_TRUE(process.waitForStarted());

  QDeadlineTimer ready(20000);
  while (socket.Count(QStringLiteral("READY=1")) == 0 && !ready.hasExpired()) QThread::msleep(50);
  ASSERT_EQ(socket.Count(QStringLiteral("READY=1")), 1) << process.readAllStandardError().toStdString();
  QDeadlineTimer listening(5000);
  while (!socket.Statuses().contains(QStringLiteral("녹음 대기 중")) && !listening.hasExpired()) QThread::msleep(50);
  ASSERT_TRUE(socket.Statuses().contains(QStringLiteral("녹음 대기 중"))) << socket.Statuses().join('|').toStdString();

  // While it runs, an administrator sees the same state.
  const auto [running_code, running_text] = StatusOf(tdb.folder().path());
  EXPECT_EQ(running_code, 0) << running_text.toStdString();
  EXPECT_TRUE(running_text.startsWith(QStringLiteral("실행 중 (pid %1").arg(process.processId()))) << running_text.toStdString();
  EXPECT_TRUE(running_text.contains(QStringLiteral("녹음"))) << running_text.toStdString();

  const int pings_at_start = socket.Count(QStringLiteral("WATCHDOG=1"));
  ASSERT_TRUE(WaitForEnd(process, socket, 60000)) << process.readAllStandardError().toStdString()
                                              << socket.Statuses().join('|').toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList statuses = socket.Statuses();
  EXPECT_TRUE(statuses.contains(QStringLiteral("녹음 중"))) << statuses.join('|').toStdString();
  // The take ends and listening goes on.
  EXPECT_EQ(statuses.lastIndexOf(QStringLiteral("녹음 대기 중")) > statuses.indexOf(QStringLiteral("녹음 중")), true);
  // At half the watchdog's two seconds, for the run's ten seconds and more (blocks reach a recorder
  // without a window about a second's worth at a time).
  EXPECT_GE(socket.Count(QStringLiteral("WATCHDOG=1")) - pings_at_start, 8);
  EXPECT_EQ(socket.Count(QStringLiteral("STOPPING=1")), 1);

  const auto [after_code, after_text] = StatusOf(tdb.folder().path());
  EXPECT_EQ(after_code, 3);
  EXPECT_TRUE(after_text.startsWith(QStringLiteral("이 폴더에서 실행 중인 녹음기가 없습니다"))) << after_text.toStdString();
  EXPECT_TRUE(after_text.contains(QStringLiteral("마지막 상태"))) << after_text.toStdString();
}

// A database that is not there at start and a nearly full recordings disk: the recorder is ready
// all the same (it records, and keeps the rows), and says both.
TEST(HeadlessService, ReadyWithoutTheDatabaseAndSaysWhatIsWrong) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  NotifySocket socket;
  ASSERT_TRUE(socket.bound());
  QTemporaryDir disk;
  ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=16m"), QStringLiteral("tmpfs"), disk.path()}),
            0);
  struct Unmount {
    QString path;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
  } unmount{disk.path()};
  {
    IniFile ini(MainSettingsPath());
    ini.WriteString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", cp949::FromQStringLossy(disk.path() + QStringLiteral("/")));
    // A server nobody answers on.
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", "127.0.0.1/1");
    ini.WriteString("DATABASE_PATH", "databasecs_address_path", "/srv/nowhere");
    ASSERT_TRUE(SaveSettingsFile(ini));
  }
  const QString line = tdb.folder().File(QStringLiteral("line.wav"));
  ASSERT_TRUE(test_sounds::Tone(line, 2.0, 0, 0));
  QProcess process;
  process.setProcessEnvironment(ServiceEnvironment(tdb, socket, 2000));
  process.start(QStringLiteral(VM_RECORDER_PROGRAM), {QStringLiteral("--input-file"), line});
  ASSERT_TRUE(WaitForEnd(process, socket, 60000));
  EXPECT_EQ(socket.Count(QStringLiteral("READY=1")), 1) << process.readAllStandardError().toStdString();
  const QStringList statuses = socket.Statuses();
  ASSERT_FALSE(statuses.isEmpty());
  // From the first: the database was tried before the recorder said it was ready.
  EXPECT_TRUE(statuses.first().contains(QStringLiteral("데이터베이스 연결 끊김"))) << statuses.first().toStdString();
  EXPECT_TRUE(statuses.last().contains(QStringLiteral("디스크 공간 부족 (녹음 "))) << statuses.join('|').toStdString();
  const auto [code, text] = StatusOf(tdb.folder().path());
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(text.contains(QStringLiteral("데이터베이스 연결 끊김"))) << text.toStdString();
}

}  // namespace
