#pragma once
// The user name and password for a database server. Nothing is built into the program and
// nothing here is ever logged or shown.
//  1. ISC_USER / ISC_PASSWORD from the environment (the Firebird convention), when ISC_USER is set;
//  2. else the file named by VESPERMALLOW_DB_CREDENTIALS, or "System/dbaccount.ini" in the
//     application folder, section [DATABASE_ACCOUNT], keys user_name and password — used only when
//     the file belongs to the current user and nobody else may read or write it (mode 0600/0400).
// Local (embedded) access needs neither.

#include <QString>

#include <optional>
#include <string>

struct DatabaseCredentials {
  std::string user_name;
  std::string password;
};

// The file that may hold the account ("System/dbaccount.ini" unless the environment names one).
QString DatabaseCredentialsPath();

// nullopt when neither source gives an account. *refused_reason (when given) says, in Korean,
// why an existing file was not used (permissions), without its contents.
std::optional<DatabaseCredentials> LoadDatabaseCredentials(QString* refused_reason = nullptr);
