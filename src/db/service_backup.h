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
  // When the engine last answered (a steady clock's milliseconds): a live engine answers at least
  // every second, with data or without, so a watcher can tell a silent server from a slow backup.
  std::atomic<std::int64_t> last_answer_ms{0};
};

// The steady clock in milliseconds, as BackupProgress::last_answer_ms holds it.
std::int64_t BackupClockMs();

// Writes the backup of `database_name` into `file`. The file appears under its name only when it is
// complete and on disk: it is written beside it as `file` + ".part", synced and renamed (an
// unfinished one is removed; one left by a killed program is never taken for a backup).
// Raises db::DbError with the engine's message, or a file error in Korean. Safe to run on a thread
// of its own: it uses no connection of the caller's.
void BackupDatabase(const std::string& database_name, const std::optional<DatabaseCredentials>& account,
                    const QString& file, BackupProgress* progress = nullptr);

}  // namespace db
