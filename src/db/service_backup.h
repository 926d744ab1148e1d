#pragma once
// A backup of a database made by Firebird itself, through the client library's service manager
// (what gbak does): the engine writes the backup stream, which comes back over the service
// connection and is written to a local file. So the same code backs up the embedded database
// ("service_mgr" in this process) and a database on a server ("host:service_mgr"): the file always
// ends up on this machine, in a folder of ours. Restore it with `gbak -c FILE DATABASE`.

#include "db/credentials.h"
#include "db/db_error.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace db {

struct ServiceTarget {
  std::string service;   // "service_mgr", or "host[/port]:service_mgr"
  std::string database;  // the database as the engine that runs the service sees it
};

// Splits a connection name ("/local/path.fdb", "host/port:/srv/db.fdb", "host:D:\db.fdb").
ServiceTarget ServiceTargetOf(const std::string& database_name);

struct BackupProgress {
  std::atomic<std::uint64_t> bytes{0};  // written to the file so far
  std::atomic<bool> cancel{false};      // set from another thread to stop early
};

// Writes the backup of `database_name` into `file` (made new; an unfinished file is removed).
// Raises db::DbError with the engine's message, or a file error in Korean. Safe to run on a thread
// of its own: it uses no connection of the caller's.
void BackupDatabase(const std::string& database_name, const std::optional<DatabaseCredentials>& account,
                    const QString& file, BackupProgress* progress = nullptr);

}  // namespace db
