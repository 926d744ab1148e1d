#pragma once
// A throw-away Firebird 3 SuperServer for one test program: listens on 127.0.0.1 at a free port
// (never 3050), with its own firebird.conf, security database, lock and temp folders in a
// temporary folder, and a random SYSDBA password set by the test. /etc/firebird and any system
// service are not touched. Stopped (SIGTERM, then SIGKILL after 5 s) by Stop or the destructor.
//
//   FirebirdTestServer server;
//   ASSERT_TRUE(server.Start()) << server.error();
//   connect to "127.0.0.1/" + port + ":" + path as server.user() / server.password()
//
// The server's database files must not be opened by the test process's embedded engine while
// the server runs: the two would not share locks.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QProcess;
namespace db {
class Database;
}

class FirebirdTestServer {
 public:
  FirebirdTestServer();
  ~FirebirdTestServer();
  FirebirdTestServer(const FirebirdTestServer&) = delete;
  FirebirdTestServer& operator=(const FirebirdTestServer&) = delete;

  bool Start();
  void Stop();
  bool Running() const;
  // A server restart as an office sees one: Halt ends the server process (its clients' connections
  // break); Resume starts it again on the same port, with the same account and databases.
  void Halt();
  bool Resume();
  // A network drop on an established connection as a client sees one: Freeze stops the server
  // process (SIGSTOP), so it still accepts connections but answers nothing; Thaw lets it go on.
  void Freeze();
  void Thaw();

  int port() const { return port_; }
  QString user() const { return QStringLiteral("SYSDBA"); }
  const QString& password() const { return password_; }
  const QString& error() const { return error_; }
  // "127.0.0.1/<port>" and "localhost/<port>", the host part of a connection string.
  QString AddressWithPort() const;
  QString HostNameWithPort() const;
  // Opens `database` on the server's file at `path` as the test's account, as another desk would.
  void OpenAsAnotherDesk(db::Database& database, const QString& path) const;

  // The Firebird installation (the folder with plugins/ and firebird.msg).
  static QString FirebirdRoot();

 private:
  bool Fail(const QString& message);
  bool Launch();

  std::unique_ptr<QTemporaryDir> state_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString password_;
  QProcessEnvironment env_;
  QString error_;
};

// Keeps a server frozen (FirebirdTestServer::Freeze) until Thaw, or for at most `longest_ms`, so
// a test whose thread would wait for the server forever fails instead of hanging.
class ServerFreeze {
 public:
  ServerFreeze(FirebirdTestServer& server, int longest_ms);
  ~ServerFreeze() { Thaw(); }
  ServerFreeze(const ServerFreeze&) = delete;
  ServerFreeze& operator=(const ServerFreeze&) = delete;
  void Thaw();

 private:
  FirebirdTestServer& server_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool thawed_ = false;
  std::thread thread_;
};
