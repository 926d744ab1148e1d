#pragma once
// The database name ConnectDatabase opens, built from the DATABASE_PATH settings.
//  local (clientserver_mode 0): database_address_path, "/", "vespermallowdb.fdb"
//  server: ResolveHost(database_server_domain, 42), ":", databasecs_address_path, its own
//          separator ("D:\Data" joins with "\", "/srv/db" with "/"), "vespermallowdb.fdb".
// A domain written as "host/port" (Firebird's notation) keeps the port: "10.0.0.5/3051:/srv/db/...".

#include "config/database_location.h"

#include <string>

inline constexpr const char* kDatabaseFileName = "vespermallowdb.fdb";

std::string BuildDatabaseName(const DatabaseLocation& location);

namespace db {
class Database;
}

// Points `database` at the location: its name, and for a server the account of
// System/dbaccount.ini (or ISC_USER/ISC_PASSWORD); the embedded engine needs none.
void ApplyDatabaseLocation(db::Database& database, const DatabaseLocation& location);
