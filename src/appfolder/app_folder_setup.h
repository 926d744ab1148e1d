#pragma once
// Makes an application folder: "System", "Database" with a new vespermallowdb.fdb made from the
// schema (dialect 1, no character set, the four tables, their indexes, one empty FTITLE row), and
// "DataVoice". An existing database file is never touched.

#include <QString>

enum class SetupResult { Created, DatabaseKept, Failed };

struct SetupOutcome {
  SetupResult result = SetupResult::Failed;
  QString database_path;
  QString message;  // Korean, for the person running the installer
};

SetupOutcome SetUpApplicationFolder(const QString& folder);

// The schema statements built into the program.
const char* BuiltInSchema();
