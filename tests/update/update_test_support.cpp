/*
 * Test helpers that run a real FTP server as a python3 child process, hold a loopback port that
 * never answers, install and read back a companion program's start record, and write version.ini.
 * FtpTestServer keeps everything in a temporary folder. Files to list go into its login subfolder,
 * or ServeNames writes a hex-encoded names file that Start passes to the server script in place of
 * the folder listing. Start then reads the port the server chose from its first output line.
 * ServeNames has effect only when called before Start.
 */
#include "update_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Debian's interpreter holds python3-pyftpdlib; a python3 earlier on PATH may not.
QString Python() { return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

}  // namespace

// Creates the login subfolder that Start hands to the server as its root; AddFile writes into it.
FtpTestServer::FtpTestServer(QString user, QString password) : user_(std::move(user)), password_(std::move(password)) {
  QDir(dir_.path()).mkdir(QStringLiteral("login"));
}

// A still-running server is killed and given up to 5 seconds to exit, so no python3 process
// outlives the test.
FtpTestServer::~FtpTestServer() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

// Each file holds one byte, since only its name matters to a listing. A file that cannot be opened
// is silently left out.
void FtpTestServer::AddFile(const QString& name) const {
  QFile file(dir_.path() + QStringLiteral("/login/") + name);
  if (file.open(QIODevice::WriteOnly)) file.write("x");
}

// Hex encoding, one name per line, lets any byte, including NUL, CR and LF, reach the server
// script intact. The path is kept only when the file opened, so on failure Start serves the folder
// instead.
void FtpTestServer::ServeNames(const std::vector<std::string>& names) {
  const QString path = dir_.path() + QStringLiteral("/names.hex");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  for (const std::string& name : names) {
    file.write(QByteArray(name.data(), static_cast<qsizetype>(name.size())).toHex());
    file.write("\n");
  }
  names_file_ = path;
}

// Waits up to 10 seconds for python3 to start, then up to 15 seconds, in 200 ms steps, for the
// first line, which must be the port number. An early exit ends the wait, and a missing number is
// reported together with the server's standard error.
bool FtpTestServer::Start() {
  QStringList args{QStringLiteral(VM_FTP_TEST_SERVER), dir_.path() + QStringLiteral("/login"),
                   user_, password_};
  if (names_file_) args << *names_file_;
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.start(Python(), args);
  if (!process_.waitForStarted(10000)) {
    error_ = QStringLiteral("python3 did not start");
    return false;
  }
  const QDeadlineTimer deadline(15000);
  while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
    process_.waitForReadyRead(200);
  }
  bool ok = false;
  port_ = process_.readLine().trimmed().toInt(&ok);
  if (!ok || port_ <= 0) {
    error_ = QStringLiteral("FTP server gave no port: ") + QString::fromLocal8Bit(process_.readAllStandardError());
    return false;
  }
  return true;
}

// Binding to port 0 lets the kernel choose a free loopback port, which getsockname then reads
// back. Thanks to listen, connections complete without any accept. If any step fails, port_ stays
// 0.
SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

// An existing file is removed first because QFile::copy does not overwrite; the copy is then made
// executable by its owner.
bool InstallCompanion(const TempAppFolder& app, const QString& name) {
  const QString target = app.File(name);
  QFile::remove(target);
  if (!QFile::copy(QStringLiteral(VM_FAKE_COMPANION), target)) return false;
  return QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Polls every 20 ms until name.args exists or the deadline passes. Its NUL-separated fields are
// the working directory followed by each argument.
std::optional<CompanionStart> WaitForCompanion(const TempAppFolder& app, const QString& name, int timeout_ms) {
  const QString path = app.File(name + QStringLiteral(".args"));
  const QDeadlineTimer deadline(timeout_ms);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return std::nullopt;
    QThread::msleep(20);
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QList<QByteArray> parts = file.readAll().split('\0');
  if (!parts.isEmpty()) parts.removeLast();  // after the last terminator
  CompanionStart start;
  if (!parts.isEmpty()) start.working_directory = QString::fromLocal8Bit(parts.takeFirst());
  for (const QByteArray& part : parts) start.arguments << QString::fromLocal8Bit(part);
  return start;
}

// Builds the file with CRLF line ends and Latin-1 text; the [VERSION] section is put before
// [UPGRADE] only when a version is given.
void WriteVersionIni(const TempAppFolder& app, const QString& host, int port, const QString& user,
                     const QString& password, const QString& version) {
  QByteArray text = "[UPGRADE]\r\nhost=" + host.toLatin1() + "\r\nport=" + QByteArray::number(port) +
                    "\r\nuserid=" + user.toLatin1() + "\r\nuserpwd=" + password.toLatin1() + "\r\n";
  if (!version.isEmpty()) text = "[VERSION]\r\nversion=" + version.toLatin1() + "\r\n" + text;
  app.WriteFile(QStringLiteral("System/version.ini"), text);
}
