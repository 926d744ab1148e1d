#pragma once
// Where the database lies: section "DATABASE_PATH" of vespermallow.ini, read before every
// connection attempt. The program never writes this section.

#include "config/fixed_text.h"

#include <cstdint>

struct DatabaseLocation {
  std::int32_t clientserver_mode = 0;  // 0 local folder, otherwise a server
  std::int32_t database_server_port = 3070;
  FixedText<52> database_server_ip;
  FixedText<42> database_server_domain;
  FixedText<32> database_name{"vespermallowdb.fdb"};
  FixedText<255> database_address_path;    // local folder of the database file
  FixedText<255> databasecs_address_path;  // folder of the file as the server sees it
  FixedText<42> databasecs_subid;
};

void LoadDatabaseLocation(DatabaseLocation& location);
