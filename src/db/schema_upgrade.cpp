/*
 * Adds to a database, when missing, what the program needs: the record-id generator, the
 * BACKUP_DAY and MISSED_CALL_MARK tables, and three indexes, two computed by the TelnoDigitsSql
 * expression. Each piece is looked up in the system tables first. A failing DDL is forgiven only
 * if a second lookup then finds the piece, so several desks upgrading together do not fail.
 * Running it again adds nothing.
 */
#include "db/schema_upgrade.h"

#include "db/query.h"
#include "db/record_id.h"
#include "db/telno_digits.h"

#include <functional>
#include <string>

namespace {

bool Exists(db::Database& database, const char* sql, const std::string& name) {
  // Each check uses a new read transaction, so the lookup after a failed DDL is not tied to the
  // first check's transaction.
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  db::Query query(database, transaction);
  query.SetSQL(sql);
  query.SetParam("NAME", name);
  query.Exec();
  // COUNT(*) always yields exactly one row, so FieldAt(0) is always readable here.
  const bool exists = query.FieldAt(0).AsInteger() > 0;
  query.Close();
  return exists;
}

bool GeneratorExists(db::Database& database, const std::string& name) {
  return Exists(database, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME", name);
}

bool IndexExists(db::Database& database, const std::string& name) {
  return Exists(database, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME", name);
}

bool TableExists(db::Database& database, const std::string& name) {
  return Exists(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME", name);
}

// Runs `ddl` unless `exists` says the piece is there; a desk that added it meanwhile is no failure.
void Add(db::Database& database, const std::string& ddl, const std::function<bool()>& exists) {
  // `exists` is asked before the DDL and again only if the DDL fails.
  if (exists()) return;
  try {
    database.ExecuteImmediate(ddl);
  } catch (const db::DbError&) {
    if (!exists()) throw;  // not another desk's doing
  }
}

}  // namespace

void UpgradeSchema(db::Database& database) {
  // The generator name is the one NextRecordId draws from.
  const std::string generator = kRecordIdGenerator;
  Add(database, "CREATE GENERATOR " + generator, [&] { return GeneratorExists(database, generator); });
  Add(database,
      "CREATE TABLE BACKUP_DAY (BACKUP_DATE VARCHAR(10) NOT NULL PRIMARY KEY, MADE_BY VARCHAR(80), STARTED VARCHAR(20), "
      "FINISHED VARCHAR(20))",
      [&] { return TableExists(database, "BACKUP_DAY"); });
  // The index expression is the same TelnoDigitsSql that numbers are compared by.
  Add(database, "CREATE INDEX MEMBER_TELNO_DIGITS ON MEMBER COMPUTED BY (" + TelnoDigitsSql() + ")",
      [&] { return IndexExists(database, "MEMBER_TELNO_DIGITS"); });
  Add(database, "CREATE INDEX VESPERMALLOW_TELNO_DIGITS ON VESPERMALLOW COMPUTED BY (" + TelnoDigitsSql() + ")",
      [&] { return IndexExists(database, "VESPERMALLOW_TELNO_DIGITS"); });
  Add(database, "CREATE INDEX VESPERMALLOW_STATE ON VESPERMALLOW (STATE)",
      [&] { return IndexExists(database, "VESPERMALLOW_STATE"); });
  Add(database, "CREATE TABLE MISSED_CALL_MARK (CALL_OID VARCHAR(20) NOT NULL PRIMARY KEY, MARKED_AT VARCHAR(20))",
      [&] { return TableExists(database, "MISSED_CALL_MARK"); });
}
