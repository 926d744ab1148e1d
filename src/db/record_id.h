#pragma once
// Row identifiers: "yymmdd:hhnnss:NNNNNN", exactly 20 characters: the local creation time and a
// six-digit sequence. The sequence comes from the database's generator GEN_RECORD_ID, shared by
// every desk, window and recorder process on that database, so no two rows made at one second
// share an identifier (a clash would need a million rows drawn within that second):
//
//   ds.FieldByName("OID").SetAsString(NextRecordId(database));
//
// MakeRecordId only formats: the sequence number modulo 1,000,000 after the time.

#include <QDateTime>

#include <string>

namespace db {
class Database;
}

inline constexpr const char* kRecordIdGenerator = "GEN_RECORD_ID";

std::string MakeRecordId(long long sequence, const QDateTime& now = QDateTime::currentDateTime());

// Draws the next value of the generator and formats it with `now`. Raises db::DbError when the
// database cannot be reached (the caller then has no identifier and writes no row).
std::string NextRecordId(db::Database& database, const QDateTime& now = QDateTime::currentDateTime());
