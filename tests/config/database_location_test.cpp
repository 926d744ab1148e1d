/*
 * Tests that LoadDatabaseLocation reads the [DATABASE_PATH] section of System/vespermallow.ini
 * into a DatabaseLocation. The checks cover the defaults when no file exists and the rules for
 * picking the server domain. LoadWith writes a file holding only that section and the given lines,
 * then loads a fresh DatabaseLocation from it.
 */
#include "config/database_location.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

namespace {

// Each call replaces the whole file, so no case sees the lines of an earlier one.
DatabaseLocation LoadWith(TempAppFolder& app, const char* section) {
  app.WriteFile("System/vespermallow.ini", QByteArray("[DATABASE_PATH]\r\n") + section);
  DatabaseLocation loc;
  LoadDatabaseLocation(loc);
  return loc;
}

TEST(DatabaseLocation, NoSectionMeansTheLocalDatabaseFolder) {
  TempAppFolder app;
  DatabaseLocation loc;
  LoadDatabaseLocation(loc);
  EXPECT_EQ(loc.clientserver_mode, 0);
  EXPECT_EQ(loc.database_server_port, 3070);
  EXPECT_EQ(loc.database_name.str(), "vespermallowdb.fdb");
  EXPECT_EQ(loc.database_address_path.str(), (app.path() + "Database").toStdString());
  // With no section, the client-server path copies the local database path.
  EXPECT_EQ(loc.databasecs_address_path.str(), loc.database_address_path.str());
}

TEST(DatabaseLocation, ServerAddressRules) {
  TempAppFolder app;
  const struct {
    const char* lines;
    const char* domain;
  } cases[] = {
      {"database_server_ip=10.0.0.5\r\n", "10.0.0.5"},                                  // ip fills an empty domain
      {"database_server_domain=dbserver\r\ndatabase_server_ip=10.0.0.5\r\n", "dbserver"},
      {"database_server_domain=abc\r\ndatabase_server_ip=10.0.0.5\r\n", "10.0.0.5"},    // too short: the ip
      {"database_server_domain=abc\r\n", ""},                                           // even an empty ip
  };
  // A domain as short as "abc" is replaced by the ip, even when no ip is given, which leaves the
  // domain empty. A longer one such as "dbserver" is kept.
  for (const auto& c : cases) EXPECT_EQ(LoadWith(app, c.lines).database_server_domain.str(), c.domain) << c.lines;
  // Paths are stored exactly as written, so the Windows-style backslash path is not converted.
  const DatabaseLocation loc =
      LoadWith(app, "clientserver_mode=1\r\ndatabase_address_path=/data\r\ndatabasecs_address_path=D:\\Data\r\n");
  EXPECT_EQ(loc.clientserver_mode, 1);
  EXPECT_EQ(loc.database_address_path.str(), "/data");
  EXPECT_EQ(loc.databasecs_address_path.str(), "D:\\Data");
}

}  // namespace
