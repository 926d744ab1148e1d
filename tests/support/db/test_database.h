#pragma once
// A fresh application folder with a new database made by the real `vespermallow-setup`, made the
// process's application folder for the test's lifetime. The database is opened only through the
// embedded engine of the test process (local mode).
//
//   TestDatabase tdb;                 // ASSERT_TRUE(tdb.ok()) << tdb.error();
//   TDm dm;                           // connects to tdb's database
//   db::Database other; tdb.Attach(other);   // a second, independent connection

#include "db/database.h"
#include "support/temp_app_folder.h"

#include <QString>

class TestDatabase {
 public:
  TestDatabase();
  bool ok() const { return ok_; }
  const QString& error() const { return error_; }

  const TempAppFolder& folder() const { return folder_; }
  QString DatabasePath() const;
  void Attach(db::Database& database) const;  // opens `database` on this file (raises on failure)

  // Runs the setup program on a folder; returns its exit status (-1 when it could not run).
  static int RunSetup(const QString& folder, QString* output = nullptr);
  static QString SetupProgram();

 private:
  TempAppFolder folder_;
  bool ok_ = false;
  QString error_;
};
