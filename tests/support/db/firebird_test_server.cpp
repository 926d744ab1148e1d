/*
 * Starts a private Firebird 3.0 Super server on a free loopback port, for tests that need a real
 * network connection. Start() links the installation's files into a temporary state folder next to
 * a generated firebird.conf and creates a security database whose SYSDBA password is random;
 * Launch() then runs the server and waits until its port accepts connections. Halt() ends the
 * process but keeps the folder, port and password, so Resume() can bring the same server back at
 * the same address, while Stop() also drops the folder and the port. ServerFreeze keeps the server
 * stopped with SIGSTOP, from a helper thread, for at most a given time.
 */
#include "support/db/firebird_test_server.h"

#include "db/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the kernel choose an unused port, which is read back and released. The
// result is 0 when this fails or when the port chosen is 3050, so the caller tries again.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port == 3050 ? 0 : port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

QString RandomPassword() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString text;
  // 20 characters, each taken from the 62-character alphabet by the system random generator (index
  // 0..61).
  for (int i = 0; i < 20; ++i) text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
  return text;
}

}  // namespace

FirebirdTestServer::FirebirdTestServer() = default;
FirebirdTestServer::~FirebirdTestServer() { Stop(); }

// Returns the first /usr/lib/<folder>/firebird/3.0 that has a plugins folder, or an empty string
// when there is none.
QString FirebirdTestServer::FirebirdRoot() {
  for (const QString& candidate : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString root = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(candidate);
    if (QFileInfo::exists(root + QStringLiteral("/plugins"))) return root;
  }
  return QString();
}

QString FirebirdTestServer::AddressWithPort() const { return QStringLiteral("127.0.0.1/%1").arg(port_); }
QString FirebirdTestServer::HostNameWithPort() const { return QStringLiteral("localhost/%1").arg(port_); }

// Attaches through the network at the loopback address rather than the embedded engine, as a
// second workstation would, using the generated credentials.
void FirebirdTestServer::OpenAsAnotherDesk(db::Database& database, const QString& path) const {
  database.SetDatabaseName((AddressWithPort() + QLatin1Char(':') + path).toStdString());
  database.SetUserName(user().toStdString());
  database.SetPassword(password().toStdString());
  database.Open();
}

// Every failure clears the whole setup through Stop(); only the message remains, in error_.
bool FirebirdTestServer::Fail(const QString& message) {
  error_ = message;
  Stop();
  return false;
}

bool FirebirdTestServer::Running() const { return process_ && process_->state() == QProcess::Running; }

bool FirebirdTestServer::Start() {
  // Stop() resets port_ to 0, which the port loop below requires before it looks for a new port.
  Stop();
  const QString server = QStringLiteral("/usr/sbin/firebird");
  if (!QFileInfo(server).isExecutable()) return Fail(QStringLiteral("%1 missing (firebird3.0-server)").arg(server));
  const QString root = FirebirdRoot();
  if (root.isEmpty()) return Fail(QStringLiteral("no Firebird 3.0 installation under /usr/lib"));
  state_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vm-fbserver-XXXXXX"));
  if (!state_->isValid()) return Fail(QStringLiteral("cannot make a state folder"));
  const QString state = state_->path();
  QDir(state).mkdir(QStringLiteral("lock"));
  QDir(state).mkdir(QStringLiteral("tmp"));
  // The installation's files (plugins, messages, intl) with our own configuration beside them.
  for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    // These two files are written fresh below instead of being linked; databases.conf is left
    // empty.
    if (entry.fileName() == QLatin1String("firebird.conf") || entry.fileName() == QLatin1String("databases.conf")) continue;
    QFile::link(entry.absoluteFilePath(), state + QLatin1Char('/') + entry.fileName());
  }
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) port_ = FreeLoopbackPort();
  if (port_ == 0) return Fail(QStringLiteral("no free loopback port"));
  password_ = RandomPassword();
  {
    QFile conf(state + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write firebird.conf"));
    conf.write(QStringLiteral("ServerMode = Super\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2/security3.fdb\nUdfAccess = None\n")
                   .arg(port_)
                   .arg(state)
                   .toUtf8());
    QFile databases(state + QStringLiteral("/databases.conf"));
    if (!databases.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write databases.conf"));
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), state);
  env.insert(QStringLiteral("FIREBIRD_LOCK"), state + QStringLiteral("/lock"));
  env.insert(QStringLiteral("FIREBIRD_TMP"), state + QStringLiteral("/tmp"));
  env.remove(QStringLiteral("ISC_USER"));
  env.remove(QStringLiteral("ISC_PASSWORD"));

  // The security database with the password this test chose.
  QProcess isql;
  isql.setProcessEnvironment(env);
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                         QStringLiteral("-user"), QStringLiteral("SYSDBA")});
  if (!isql.waitForStarted(10000)) return Fail(QStringLiteral("isql-fb missing (firebird3.0-utils)"));
  isql.write(QStringLiteral("create database '%1/security3.fdb';\ncreate user SYSDBA password '%2' using plugin Srp;\n"
                            "commit;\nquit;\n")
                 .arg(state, password_)
                 .toUtf8());
  // Closing stdin lets isql-fb reach the end of its script and exit.
  isql.closeWriteChannel();
  if (!isql.waitForFinished(30000) || isql.exitCode() != 0)
    return Fail(QStringLiteral("cannot create the security database: ") + QString::fromLocal8Bit(isql.readAll()));

  // Launch(), and later Resume(), start the server with this environment.
  env_ = env;
  return Launch();
}

bool FirebirdTestServer::Launch() {
  const QString server = QStringLiteral("/usr/sbin/firebird");
  const QString state = state_->path();
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env_);
  process_->setStandardOutputFile(state + QStringLiteral("/server.out"));
  process_->setStandardErrorFile(state + QStringLiteral("/server.out"));
  // The server goes when the test program goes, even when the program is killed.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_->start(server, {});
  if (!process_->waitForStarted(10000)) return Fail(QStringLiteral("cannot start ") + server);
  QElapsedTimer timer;
  timer.start();
  // Checks about every 50 ms. A server that exits while starting fails at once with its own
  // output; one that keeps running but never listens fails after 10 s.
  while (!Accepts(port_)) {
    if (process_->state() != QProcess::Running) {
      QFile out(state + QStringLiteral("/server.out"));
      out.open(QIODevice::ReadOnly);
      return Fail(QStringLiteral("server exited during start-up: ") + QString::fromLocal8Bit(out.readAll()));
    }
    if (timer.elapsed() > 10000) return Fail(QStringLiteral("server not listening after 10 s"));
    QThread::msleep(50);
  }
  return true;
}

// Once the state folder is gone, Resume() is no longer possible; a new Start() is needed.
void FirebirdTestServer::Stop() {
  Halt();
  state_.reset();
  port_ = 0;
}

// Works only after Halt(), or with the server still running, because Stop() and every failure
// clear state_ and port_.
bool FirebirdTestServer::Resume() {
  if (!state_ || port_ == 0) return Fail(QStringLiteral("the server was never started"));
  if (Running()) return true;
  // The port is ours until the server listens again; a client may try it meanwhile (refused).
  if (!Launch()) return false;
  // A restarted server listens some seconds before it lets clients attach ("connection rejected
  // by remote interface"): back means a client can attach again.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 30000) {
    db::Database probe;
    // The probe attaches to the security database over the network, as a real client would, trying
    // every 200 ms for up to 30 s.
    probe.SetDatabaseName(QStringLiteral("127.0.0.1/%1:%2/security3.fdb").arg(port_).arg(state_->path()).toStdString());
    probe.SetUserName(user().toStdString());
    probe.SetPassword(password_.toStdString());
    try {
      probe.Open();
      probe.Close();
      return true;
    } catch (const db::DbError&) {
    }
    QThread::msleep(200);
  }
  return Fail(QStringLiteral("the server does not let clients attach after its restart"));
}

void FirebirdTestServer::Freeze() {
  if (Running()) ::kill(static_cast<pid_t>(process_->processId()), SIGSTOP);
}

void FirebirdTestServer::Thaw() {
  if (Running()) ::kill(static_cast<pid_t>(process_->processId()), SIGCONT);
}

// Keeps state_, port_, password_ and env_, so that Resume() can relaunch the same server.
void FirebirdTestServer::Halt() {
  if (process_) {
    Thaw();  // a stopped process does not act on SIGTERM
    if (process_->state() != QProcess::NotRunning) {
      process_->terminate();
      // Firebird 3.0.11 sometimes ignores SIGTERM.
      if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
      }
    }
    process_.reset();
  }
}

// The helper thread waits until Thaw() sets thawed_ or `longest_ms` has passed, whichever comes
// first, and then thaws the server. The predicate ensures a wake-up without the flag does not end
// the wait early.
ServerFreeze::ServerFreeze(FirebirdTestServer& server, int longest_ms) : server_(server) {
  server_.Freeze();
  thread_ = std::thread([this, longest_ms] {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(longest_ms), [this] { return thawed_; });
    server_.Thaw();
  });
}

// The flag is set under the mutex before notifying, so the waiting thread cannot miss it. Joining
// makes sure the server has been thawed by the time Thaw() returns; because of the joinable()
// check, a second call is harmless.
void ServerFreeze::Thaw() {
  {
    const std::lock_guard lock(mutex_);
    thawed_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}
