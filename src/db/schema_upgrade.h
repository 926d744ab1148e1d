#pragma once
// Brings a database made by an older version up to what this program needs. It only adds (never
// renames or drops), so the older programs still read the database. Each step looks before it
// adds, so running it at every connection costs a query for each piece; several desks connecting at once may
// race to add the same thing, and the loser finds it there.

namespace db {
class Database;
}

// Raises db::DbError when a missing piece cannot be added.
void UpgradeSchema(db::Database& database);
