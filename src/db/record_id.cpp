#include "db/record_id.h"

#include "db/query.h"

#include <cstdio>

std::string MakeRecordId(long long sequence, const QDateTime& now) {
  const long long number = ((sequence % 1000000) + 1000000) % 1000000;
  const std::string stamp = now.toString(QStringLiteral("yyMMdd:HHmmss")).toStdString();
  char text[32];
  std::snprintf(text, sizeof text, "%s:%06lld", stamp.c_str(), number);
  return text;
}

std::string NextRecordId(db::Database& database, const QDateTime& now) {
  // A transaction of its own: the draw is never undone, and it must not end a transaction
  // that a dataset of the caller is working in.
  db::Transaction transaction(database, db::Transaction::Kind::Update);
  db::Query query(database, transaction);
  query.SetSQL(std::string("SELECT GEN_ID(") + kRecordIdGenerator + ", 1) FROM RDB$DATABASE");
  query.Exec();
  const long long sequence = query.FieldAt(0).AsInteger();
  query.Close();
  return MakeRecordId(sequence, now);
}
