#pragma once
// One running copy per user. The first copy holds a lock file and listens on a Unix-domain socket
// named "Vespermallow" in the user's runtime folder (the socket file owner-only); a later copy
// finds the socket, asks the running copy to come to the front and ends.
//
// The protocol, for other programs: connect to $XDG_RUNTIME_DIR/Vespermallow (the folder Qt uses
// as the runtime location when XDG_RUNTIME_DIR is unset), write one line with a decimal message
// number, read the one-line reply "ok", sent once the message has been acted on. Messages: 1134
// brings the window to the front (answered "ending" by a copy in its close steps, such as its last
// backup: a new start then waits for it to end and starts in its place); 1234 ends the program at
// once, without saving settings. A line
// longer than kMaxLineBytes is refused whole and the connection closed; so is a connection that
// has not finished its line within the line time-out. Only processes of the same user are
// answered.
//
// Plain sockets rather than Qt Network: that library and the Kerberos and proxy libraries it
// brings would be loaded at every start for this one socket.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr int kActivateInstance = 1134;
  static constexpr int kCloseApplication = 1234;
  // The longest line, its line feed included.
  static constexpr qint64 kMaxLineBytes = 64;
  static constexpr int kDefaultLineTimeoutMs = 5000;

  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // The socket's full path.
  static QString SocketPath();

  // True when this process is the first copy (and now listens). False when another copy runs.
  bool Acquire();
  // Acquire in two steps: Lock (no event loop needed, so before the application object exists)
  // is true for the first copy; Listen, once the application object exists, makes it reachable
  // (false when it cannot be: still the only copy).
  bool Lock();
  bool Listen();

  // Sends a message to the running copy and waits for its reply (at most timeout_ms); true for "ok".
  static bool Send(int message, int timeout_ms = 3000);
  // The same, giving the reply line ("ok", "ending", "unknown"; empty when none came).
  static QByteArray Ask(int message, int timeout_ms = 3000);
  // The running copy is ending: waits until its lock is free and takes it (the first copy now).
  bool WaitForLock(int timeout_ms);
  // This copy has begun its close steps: a new start is told to wait for it.
  void SetEnding() { ending_ = true; }

  // How long a connection may take to finish a line (for tests; set before the copy listens).
  void SetLineTimeout(int ms) { line_timeout_ms_ = ms; }

 signals:
  void activateRequested();
  void closeRequested();

 private:
  class Connection;

  void OnNewConnection();

  std::unique_ptr<QLockFile> lock_;
  int listen_fd_ = -1;
  QSocketNotifier* listen_notifier_ = nullptr;
  int line_timeout_ms_ = kDefaultLineTimeoutMs;
  bool ending_ = false;
};
