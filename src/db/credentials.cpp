/*
 * Finds the account for a database server. ISC_USER from the environment comes first. Otherwise
 * the credentials file is used, after stat shows it is a regular file owned by the effective user
 * with no group or other permission bits.
 */
#include "db/credentials.h"

#include "config/app_path.h"
#include "config/ini_file.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

QString DatabaseCredentialsPath() {
  const QByteArray named = qgetenv("VESPERMALLOW_DB_CREDENTIALS");
  if (!named.isEmpty()) return QString::fromLocal8Bit(named);
  return AppPath(QStringLiteral("System"), QStringLiteral("dbaccount.ini"));
}

std::optional<DatabaseCredentials> LoadDatabaseCredentials(QString* refused_reason) {
  const char* user = std::getenv("ISC_USER");
  // ISC_USER set and not empty wins. A missing ISC_PASSWORD gives an empty password.
  if (user && *user) {
    const char* password = std::getenv("ISC_PASSWORD");
    return DatabaseCredentials{user, password ? password : ""};
  }
  const QString path = DatabaseCredentialsPath();
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  // A file that does not exist gives nullopt with no reason set.
  if (::stat(native.constData(), &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    if (refused_reason)
      *refused_reason = QStringLiteral("데이터베이스 계정 파일은 소유자만 읽을 수 있어야 합니다 (chmod 600): %1").arg(path);
    return std::nullopt;
  }
  const IniFile ini(path);
  DatabaseCredentials credentials;
  credentials.user_name = ini.ReadString("DATABASE_ACCOUNT", "user_name", "");
  credentials.password = ini.ReadString("DATABASE_ACCOUNT", "password", "");
  // A file without user_name gives nullopt, even when it has a password.
  if (credentials.user_name.empty()) return std::nullopt;
  return credentials;
}
