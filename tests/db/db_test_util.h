#pragma once
// Helpers shared by the database tests.

#include "config/cp949.h"
#include "db/database.h"
#include "db/query.h"

#include <QString>

#include <string>

inline std::string Cp(const char16_t* text) { return cp949::FromQString(QString::fromUtf16(text)).value(); }

// The single value of a one-row query, run in a fresh read of its own.
inline db::Value ScalarOf(db::Database& database, const std::string& sql) {
  db::Transaction t(database, db::Transaction::Kind::Read);
  db::Query q(database, t);
  q.SetSQL(sql);
  q.Exec();
  db::Value v = q.FieldAt(0);
  q.Close();
  return v;
}
