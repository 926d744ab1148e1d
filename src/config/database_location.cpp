/*
 * Reads the database location from the main settings file into a DatabaseLocation. The record is
 * reset to its defaults first, so keys missing from the file keep those defaults.
 */
#include "config/database_location.h"

#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/cp949.h"
#include "config/ini_file.h"

namespace {
constexpr std::string_view kSection = "DATABASE_PATH";
}

void LoadDatabaseLocation(DatabaseLocation& loc) {
  const IniFile ini(MainSettingsPath());
  loc = DatabaseLocation{};
  loc.clientserver_mode = ini.ReadInteger(kSection, "clientserver_mode", 0);
  loc.database_server_port = ini.ReadInteger(kSection, "database_server_port", 3070);
  loc.database_server_ip = ini.ReadString(kSection, "database_server_ip", "");
  loc.database_server_domain = ini.ReadString(kSection, "database_server_domain", "");
  // An empty domain takes the IP here. At the end, a domain shorter than four bytes is also
  // replaced by the IP, which leaves it empty when no IP is set.
  if (loc.database_server_domain.empty() && !loc.database_server_ip.empty())
    loc.database_server_domain = loc.database_server_ip.str();
  loc.database_name = ini.ReadString(kSection, "database_name", "vespermallowdb.fdb");
  // The default folder goes through ToSettingText, so it reads back like a stored value even when
  // the path holds characters CP949 lacks.
  const std::string local_default = cp949::ToSettingText(ApplicationFolder() + QStringLiteral("Database"));
  loc.database_address_path = ini.ReadString(kSection, "database_address_path", local_default);
  // The folder as the server sees it defaults to the local folder just read.
  loc.databasecs_address_path = ini.ReadString(kSection, "databasecs_address_path", loc.database_address_path.str());
  loc.databasecs_subid = ini.ReadString(kSection, "databasecs_subid", "");
  if (loc.database_server_domain.size() < 4) loc.database_server_domain = loc.database_server_ip.str();
}
