#include "db/connection_string.h"

#include "config/resolve_host.h"
#include "db/credentials.h"
#include "db/database.h"

#include <QFile>

#include <cctype>

namespace {
// The separator a folder text uses itself: a backslash when it has one and no slash.
char SeparatorOf(const std::string& folder) {
  const bool back = folder.find('\\') != std::string::npos;
  const bool forward = folder.find('/') != std::string::npos;
  return back && !forward ? '\\' : '/';
}

std::string JoinFolder(std::string folder, char separator) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder + separator + kDatabaseFileName;
}

// "/3051" right after the host: Firebird's notation for a port.
std::string PortSuffix(const std::string& domain) {
  const std::size_t slash = domain.find('/');
  if (slash == std::string::npos || slash == 0) return {};
  std::size_t end = slash + 1;
  while (end < domain.size() && std::isdigit(static_cast<unsigned char>(domain[end]))) ++end;
  if (end == slash + 1 || end - slash - 1 > 5) return {};
  if (end != domain.size() && domain[end] != ' ') return {};
  return domain.substr(slash, end - slash);
}
}  // namespace

// The settings hold CP949; a file system wants its own bytes. Ours (and a Unix server's, whose
// folders begin with "/") takes UTF-8; a Windows server's folder keeps the code page it was
// written in.
static std::string FolderBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::string BuildDatabaseName(const DatabaseLocation& location) {
  if (location.clientserver_mode == 0) return JoinFolder(FolderBytes(location.database_address_path.text()), '/');
  const std::string& domain = location.database_server_domain.str();
  const std::string host = ResolveHost(domain, 42);
  const QString server_folder = location.databasecs_address_path.text();
  const std::string folder =
      server_folder.startsWith(QLatin1Char('/')) ? FolderBytes(server_folder) : location.databasecs_address_path.str();
  return host + PortSuffix(domain) + ":" + JoinFolder(folder, SeparatorOf(folder));
}

void ApplyDatabaseLocation(db::Database& database, const DatabaseLocation& location) {
  database.SetDatabaseName(BuildDatabaseName(location));
  std::optional<DatabaseCredentials> account;
  if (location.clientserver_mode != 0) account = LoadDatabaseCredentials();
  database.SetUserName(account ? account->user_name : std::string());
  database.SetPassword(account ? account->password : std::string());
}
