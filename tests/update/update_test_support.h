#pragma once
// Fixtures of the update tests: a real FTP server on loopback (pyftpdlib), a listener that takes
// connections and never answers, and companion programs that record how they were started.

#include "support/temp_app_folder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

// pyftpdlib serving a temporary login folder with the given user and password.
class FtpTestServer {
 public:
  FtpTestServer(QString user, QString password);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  // Files in the login folder (before Start, or between checks).
  void AddFile(const QString& name) const;
  // Serve exactly these names (any bytes) in place of the folder's files.
  void ServeNames(const std::vector<std::string>& names);

  // Starts the server; false with a message in error() when it could not.
  bool Start();
  int port() const { return port_; }
  QString error() const { return error_; }
  QString user() const { return user_; }
  QString password() const { return password_; }

 private:
  QTemporaryDir dir_;
  QString user_;
  QString password_;
  std::optional<QString> names_file_;
  QProcess process_;
  int port_ = 0;
  QString error_;
};

// A TCP port on loopback whose connections the kernel accepts but nobody answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Copies the recording companion program into the application folder under `name`.
bool InstallCompanion(const TempAppFolder& app, const QString& name);

struct CompanionStart {
  QString working_directory;
  QStringList arguments;
};

// How the companion `name` of the application folder was started, once it has written that
// (waits up to `timeout_ms`); nothing when it was not started.
std::optional<CompanionStart> WaitForCompanion(const TempAppFolder& app, const QString& name, int timeout_ms = 5000);

// Writes System/version.ini naming the server on loopback.
void WriteVersionIni(const TempAppFolder& app, const QString& host, int port, const QString& user,
                     const QString& password, const QString& version = QString());
