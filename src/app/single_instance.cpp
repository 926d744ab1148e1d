#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  return folder;
}

// False when the path does not fit a socket address.
bool ToAddress(const QString& path, sockaddr_un* address) {
  const QByteArray bytes = QFile::encodeName(path);
  *address = {};
  address->sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

// The socket lives in an owner-only folder already; checking the peer's user as well keeps a
// message from anyone else out even where that folder is shared.
bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

// One accepted connection: reads lines, acts on each, answers, and closes itself when the peer
// goes, breaks the protocol or takes too long.
class SingleInstance::Connection : public QObject {
 public:
  Connection(int fd, int line_timeout_ms, SingleInstance* owner)
      : QObject(owner), fd_(fd), line_timeout_ms_(line_timeout_ms), owner_(owner) {
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    // A peer that never finishes its line must not keep a connection open for ever.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { Close(); });
    deadline_.start(line_timeout_ms_);
  }
  ~Connection() override { CloseFd(); }

 private:
  void OnReadable() {
    char chunk[512];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        pending_.append(chunk, got);
        if (pending_.size() >= kMaxLineBytes) break;  // enough to decide on the first line
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      HandleLines();  // what came before the end still counts
      Close();        // the peer is gone, or the socket failed
      return;
    }
    HandleLines();
  }

  void HandleLines() {
    QPointer<Connection> guard(this);
    while (fd_ >= 0) {
      // The line feed within the first kMaxLineBytes bytes, or the line is not one of ours.
      const qsizetype end = pending_.left(kMaxLineBytes).indexOf('\n');
      if (end < 0) {
        if (pending_.size() >= kMaxLineBytes) {
          Reply("unknown\n");
          Close();
        }
        return;  // wait for the rest of the line (or the time-out)
      }
      const QByteArray line = pending_.left(end).trimmed();
      pending_.remove(0, end + 1);
      bool ok = false;
      const int message = line.toInt(&ok);
      const bool known = ok && (message == kActivateInstance || message == kCloseApplication);
      // Ending, this copy cannot be brought to the front: the sender is told to start after it.
      const bool ending = known && message == kActivateInstance && owner_->ending_;
      // Acted on before the answer, so the sender knows it has been handled when "ok" arrives.
      if (known && !ending && message == kActivateInstance) emit owner_->activateRequested();
      if (known && message == kCloseApplication) emit owner_->closeRequested();
      if (!guard) return;
      Reply(ending ? "ending\n" : known ? "ok\n" : "unknown\n");
      deadline_.start(line_timeout_ms_);
    }
  }

  void Reply(const char* text) {
    if (fd_ < 0) return;
    // A few bytes into an empty socket buffer; a peer that does not read loses its answer.
    if (::send(fd_, text, std::strlen(text), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) Close();
  }

  void Close() {
    CloseFd();
    deadline_.stop();
    deleteLater();
  }

  void CloseFd() {
    if (fd_ < 0) return;
    notifier_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  int line_timeout_ms_;
  SingleInstance* owner_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer deadline_;
  QByteArray pending_;
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  qDeleteAll(findChildren<Connection*>(Qt::FindDirectChildrenOnly));
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(QFile::encodeName(SocketPath()).constData());  // still under our lock
  }
}

QString SingleInstance::SocketPath() { return RuntimeFolder() + QStringLiteral("/Vespermallow"); }

bool SingleInstance::Acquire() {
  if (!Lock()) return false;
  Listen();  // when it fails: still the only copy, just not reachable
  return true;
}

bool SingleInstance::Lock() { return WaitForLock(0); }

bool SingleInstance::Listen() {
  const QString path = SocketPath();
  // Bound under a name of its own, made owner-only, then moved into place: no one can reach the
  // socket before its mode is set. The lock is ours, so a socket file left by a crashed copy is
  // stale and is replaced.
  const QString fresh = path + QStringLiteral(".%1").arg(::getpid());
  sockaddr_un address{};
  if (!ToAddress(path, &address) || !ToAddress(fresh, &address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const QByteArray fresh_name = QFile::encodeName(fresh);
  ::unlink(fresh_name.constData());
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                  ::chmod(fresh_name.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 16) == 0 &&
                  ::rename(fresh_name.constData(), QFile::encodeName(path).constData()) == 0;
  if (!ok) {
    ::unlink(fresh_name.constData());
    ::close(fd);
    return false;
  }
  listen_fd_ = fd;
  listen_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listen_notifier_, &QSocketNotifier::activated, this, &SingleInstance::OnNewConnection);
  return true;
}

void SingleInstance::OnNewConnection() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (or out of descriptors: the next notice tries again)
    }
    if (!PeerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    new Connection(fd, line_timeout_ms_, this);
  }
}

bool SingleInstance::Send(int message, int timeout_ms) { return Ask(message, timeout_ms) == "ok"; }

bool SingleInstance::WaitForLock(int timeout_ms) {
  lock_ = std::make_unique<QLockFile>(RuntimeFolder() + QStringLiteral("/Vespermallow.lock"));
  lock_->setStaleLockTime(0);  // a lock whose process died is stale whatever its age
  if (!lock_->tryLock(timeout_ms)) {
    lock_.reset();
    return false;
  }
  return true;
}

QByteArray SingleInstance::Ask(int message, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
  };
  // Waits for `events` on fd until the deadline.
  const auto wait_for = [&](int fd, short events) {
    for (;;) {
      pollfd p{fd, events, 0};
      const int n = ::poll(&p, 1, left_ms());
      if (n < 0 && errno == EINTR) continue;
      return n > 0;
    }
  };

  sockaddr_un address{};
  if (!ToAddress(SocketPath(), &address)) return {};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // A full backlog answers EAGAIN at once rather than a later "connected": try again until the deadline.
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN || left_ms() == 0) return {};
    ::usleep(10000);
  }
  const QByteArray line = QByteArray::number(message) + '\n';
  qsizetype sent = 0;
  while (sent < line.size()) {
    const ssize_t n = ::send(fd, line.constData() + sent, static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(fd, POLLOUT)) return {};
    } else {
      return {};
    }
  }
  QByteArray reply;
  while (!reply.contains('\n')) {
    char chunk[64];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      reply.append(chunk, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(fd, POLLIN)) return {};
    } else {
      return {};  // closed without a whole line, or failed
    }
  }
  return reply.left(reply.indexOf('\n')).trimmed();
}
