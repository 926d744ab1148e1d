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

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A unix datagram socket bound in a folder of its own and read all the time on a thread of its own,
// as systemd reads its notify socket (a socket nobody reads holds up its sender once a few
// messages are queued). Each message is kept with the moment it came.
class NotifySocket {
 public:
  struct Message {
    std::chrono::steady_clock::time_point at;
    QStringList lines;
  };

  NotifySocket() {
    path_ = dir_.filePath(QStringLiteral("notify"));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path_);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (bound_) reader_ = std::thread([this] { ReadLoop(); });
  }
  ~NotifySocket() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }
  QString path() const { return path_; }
  std::vector<Message> Read() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }
  int Count(const QString& line) const {
    int count = 0;
    for (const Message& m : Read()) count += static_cast<int>(m.lines.count(line));
    return count;
  }
  QStringList Statuses() const {
    QStringList out;
    for (const Message& m : Read())
      for (const QString& l : m.lines)
        if (l.startsWith(QLatin1String("STATUS="))) out << l.mid(7);
    return out;
  }
  bool WaitForStatus(const std::function<bool(const QString&)>& wanted, int ms) const {
    QDeadlineTimer deadline(ms);
    for (;;) {
      const QStringList statuses = Statuses();
      if (!statuses.isEmpty() && wanted(statuses.last())) return true;
      if (deadline.hasExpired()) return false;
      QThread::msleep(50);
    }
  }
  // The longest time between two watchdog pings from the first on.
  long long LongestPingGapMs() const {
    long long longest = 0;
    std::optional<std::chrono::steady_clock::time_point> last;
    for (const Message& m : Read()) {
      if (!m.lines.contains(QStringLiteral("WATCHDOG=1"))) continue;
      if (last)
        longest = std::max<long long>(
            longest, std::chrono::duration_cast<std::chrono::milliseconds>(m.at - *last).count());
      last = m.at;
    }
    return longest;
  }

 private:
  void ReadLoop() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;
      const std::lock_guard lock(mutex_);
      messages_.push_back({std::chrono::steady_clock::now(),
                           QString::fromUtf8(buffer, static_cast<int>(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)});
    }
  }

  QTemporaryDir dir_;
  QString path_;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

QProcessEnvironment ServiceEnvironment(const TestDatabase& tdb, const NotifySocket& socket, int watchdog_ms) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), tdb.folder().path());
  env.insert(QStringLiteral("NOTIFY_SOCKET"), socket.path());
  env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdog_ms * 1000LL));
  return env;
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
  ASSERT_TRUE(socket.WaitForStatus([](const QString& s) { return s == QStringLiteral("녹음 대기 중"); }, 5000))
      << socket.Statuses().join('|').toStdString();

  // While it runs, an administrator sees the same state.
  const auto [running_code, running_text] = StatusOf(tdb.folder().path());
  EXPECT_EQ(running_code, 0) << running_text.toStdString();
  EXPECT_TRUE(running_text.startsWith(QStringLiteral("실행 중 (pid %1").arg(process.processId()))) << running_text.toStdString();
  EXPECT_TRUE(running_text.contains(QStringLiteral("녹음"))) << running_text.toStdString();

  const int pings_at_start = socket.Count(QStringLiteral("WATCHDOG=1"));
  ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString()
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
  ASSERT_TRUE(process.waitForFinished(60000));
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

// The sound server goes away while the recorder listens to a real device and comes back: the
// recorder, which looks for the device by itself, keeps the watchdog fed all the while (systemd
// must not restart it for that) and says what happens.
TEST(HeadlessService, ALostDeviceKeepsTheWatchdogFedAndIsSaid) {
  TestSoundServer server;
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  NotifySocket socket;
  ASSERT_TRUE(socket.bound());
  constexpr int kWatchdogMs = 4000;
  QProcess process;
  process.setProcessEnvironment(ServiceEnvironment(tdb, socket, kWatchdogMs));
  process.start(QStringLiteral(VM_RECORDER_PROGRAM), QStringList{});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(socket.WaitForStatus([](const QString& s) { return s == QStringLiteral("녹음 대기 중"); }, 30000))
      << socket.Statuses().join('|').toStdString() << process.readAllStandardError().toStdString();
  EXPECT_EQ(socket.Count(QStringLiteral("READY=1")), 1);
  QThread::msleep(3000);

  server.Stop();
  ASSERT_TRUE(socket.WaitForStatus([](const QString& s) { return s.contains(QStringLiteral("입력 장치 끊김")); }, 5000))
      << socket.Statuses().join('|').toStdString();
  EXPECT_TRUE(socket.Statuses().last().startsWith(QStringLiteral("입력 없음 · "))) << socket.Statuses().last().toStdString();
  QThread::msleep(2 * kWatchdogMs);  // lost for longer than the watchdog's interval
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  ASSERT_TRUE(socket.WaitForStatus([](const QString& s) { return s == QStringLiteral("녹음 대기 중"); }, 20000))
      << socket.Statuses().join('|').toStdString();
  QThread::msleep(3000);

  EXPECT_LT(socket.LongestPingGapMs(), kWatchdogMs);
  EXPECT_GE(socket.Count(QStringLiteral("WATCHDOG=1")), 6);
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(socket.Count(QStringLiteral("STOPPING=1")), 1);
}

}  // namespace
