#include "db/schema_upgrade.h"

#include "db/query.h"
#include "db/record_id.h"

#include <string>

namespace {

bool GeneratorExists(db::Database& database, const std::string& name) {
  db::Transaction transaction(database, db::Transaction::Kind::Read);
  db::Query query(database, transaction);
  query.SetSQL("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME");
  query.SetParam("NAME", name);
  query.Exec();
  const bool exists = query.FieldAt(0).AsInteger() > 0;
  query.Close();
  return exists;
}

}  // namespace

void UpgradeSchema(db::Database& database) {
  const std::string generator = kRecordIdGenerator;
  if (GeneratorExists(database, generator)) return;
  try {
    database.ExecuteImmediate("CREATE GENERATOR " + generator);
  } catch (const db::DbError&) {
    if (!GeneratorExists(database, generator)) throw;  // not another desk's doing
  }
}
