#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  return folder;
}

// The socket lives in an owner-only folder already; checking the peer's user as well keeps a
// message from anyone else out even where that folder is shared.
bool PeerIsSameUser(QLocalSocket* socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const auto fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::SocketPath() { return RuntimeFolder() + QStringLiteral("/Vespermallow"); }

bool SingleInstance::Acquire() {
  lock_ = std::make_unique<QLockFile>(RuntimeFolder() + QStringLiteral("/Vespermallow.lock"));
  lock_->setStaleLockTime(0);  // a lock whose process died is stale whatever its age
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // The lock is ours, so a socket file left by a crashed copy is stale.
  QLocalServer::removeServer(SocketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(SocketPath())) return true;  // still the only copy; just not reachable
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIsSameUser(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A peer that never finishes its line must not keep a connection open for ever.
    auto* deadline = new QTimer(socket);
    deadline->setObjectName(QStringLiteral("lineDeadline"));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(line_timeout_ms_);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
  }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket) {
  QPointer<QLocalSocket> guard(socket);
  while (guard && socket->state() == QLocalSocket::ConnectedState) {
    // The line feed within the first kMaxLineBytes bytes, or the line is not one of ours.
    const QByteArray head = socket->peek(kMaxLineBytes);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
      if (head.size() >= kMaxLineBytes) {
        socket->write("unknown\n");
        socket->flush();
        socket->abort();
      }
      return;  // wait for the rest of the line (or the time-out)
    }
    const QByteArray line = socket->read(end + 1).trimmed();
    bool ok = false;
    const int message = line.toInt(&ok);
    const bool known = ok && (message == kActivateInstance || message == kCloseApplication);
    // Acted on before the answer, so the sender knows it has been handled when "ok" arrives.
    if (known && message == kActivateInstance) emit activateRequested();
    if (known && message == kCloseApplication) emit closeRequested();
    if (!guard) return;
    socket->write(known ? "ok\n" : "unknown\n");
    socket->flush();
    if (auto* deadline = socket->findChild<QTimer*>(QStringLiteral("lineDeadline"))) deadline->start(line_timeout_ms_);
  }
}

bool SingleInstance::Send(int message, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(timeout_ms)) return false;
  socket.write(QByteArray::number(message) + '\n');
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeout_ms)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}
