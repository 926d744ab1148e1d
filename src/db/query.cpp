/*
 * Runs one SQL text with ":NAME" parameters as a Firebird statement in a chosen transaction,
 * keeping the current fetched row packed in a buffer. Exec checks that every parameter has a
 * value, starts the transaction if it is not active, and then takes one of two paths. A statement
 * with a cursor is opened, and its auto-commit waits until Close. Any other statement is executed
 * and committed at once. The Impl registers with the Database, so an ending transaction or a
 * destroyed database drops the statement before it outlives them. SetSQL, Exec and the destructor
 * all close first, so a pending commit is done before anything new runs.
 */
#include "db/query.h"

#include "db/fb_support.h"
#include "db/sql_params.h"

namespace db {

// Registered as a StatementOwner so the database can reach ReleaseStatements and
// DatabaseDestroyed; the transaction is held by pointer and is not owned.
struct Query::Impl : public StatementOwner {
  Database& database;
  Transaction* transaction;
  std::string sql;
  NamedValues params;
  bool auto_commit = true;
  std::unique_ptr<fb::Statement> statement;
  std::string row;
  bool eof = true;
  // Set only when a cursor was opened with auto-commit on; the commit then waits for Finish so the
  // rows stay readable until then.
  bool commit_on_close = false;
  int affected = 0;

  Impl(Database& db, Transaction& t) : database(db), transaction(&t) { database.Register(this); }
  ~Impl() override {
    // After DatabaseDestroyed the reference no longer names a live database, so Unregister is
    // skipped.
    if (database_alive) database.Unregister(this);
  }
  bool database_alive = true;
  void DatabaseDestroyed() override {
    statement.reset();
    commit_on_close = false;
    database_alive = false;
  }

  void ReleaseStatements(const Transaction* ending) override {
    // A null `ending` means every transaction is ending. Clearing commit_on_close keeps Finish
    // from committing a transaction that has already ended.
    if (ending == nullptr || ending == transaction) {
      statement.reset();
      eof = true;
      commit_on_close = false;
    }
  }

  void Finish(bool commit) {
    statement.reset();
    eof = true;
    // The flag is cleared before Commit, so a Commit that throws is not tried again by the
    // destructor's Close.
    if (commit_on_close && commit) {
      commit_on_close = false;
      transaction->Commit();
    }
    commit_on_close = false;
  }
};

Query::Query(Database& database) : Query(database, database.DefaultUpdateTransaction()) {}
Query::Query(Database& database, Transaction& transaction) : d_(std::make_unique<Impl>(database, transaction)) {}

Query::~Query() {
  // Close may commit and fail; a destructor must not throw, so that DbError is dropped.
  try {
    Close();
  } catch (const DbError&) {
  }
}

void Query::SetSQL(std::string text) {
  Close();
  d_->sql = std::move(text);
}

void Query::SetSQL(const std::vector<std::string>& lines) { SetSQL(JoinLines(lines)); }

void Query::SetParam(std::string_view name, Value value) { SetNamedValue(d_->params, name, std::move(value)); }

void Query::ClearParams() { d_->params.clear(); }
void Query::SetAutoCommit(bool on) { d_->auto_commit = on; }

void Query::Exec() {
  Impl& d = *d_;
  Close();
  if (d.sql.empty()) throw DbError("the query has no text");
  const ParsedSql parsed = ParseNamedParams(d.sql);
  // A missing parameter fails here, before the transaction is started or a statement is prepared.
  for (const std::string& name : parsed.params)
    if (!FindNamedValue(d.params, name)) throw DbError("parameter :" + name + " has no value");
  const std::vector<Value> values = ValuesInOrder(d.params, parsed.params);
  if (!d.transaction->Active()) {
    d.transaction->Start();
  }
  try {
    d.statement = std::make_unique<fb::Statement>(d.database, *d.transaction, parsed.text);
    if (d.statement->HasCursor()) {
      d.statement->Open(*d.transaction, values);
      // Opening a cursor commits nothing now; Close (or the next Exec or SetSQL) commits when
      // auto-commit was on.
      d.commit_on_close = d.auto_commit;
      d.row.clear();
      d.eof = !d.statement->Fetch(d.row);
      d.affected = 0;
    } else {
      d.statement->Execute(*d.transaction, values, &d.row);
      d.affected = static_cast<int>(d.statement->AffectedRecords());
      d.eof = d.statement->columns().empty();  // EXECUTE PROCEDURE / RETURNING give one row
      // Without output columns nothing is left to read, so the statement is released at once.
      if (d.eof) d.statement.reset();
      if (d.auto_commit) {
        if (d.statement) {
          // Keep the returned row readable; the statement itself is not needed any more.
          d.statement->CloseCursor();
        }
        d.transaction->Commit();
      }
    }
  } catch (const DbError&) {
    // After a failure no row is readable. The rollback happens only under auto-commit, so a
    // caller's own transaction is left to the caller. A failing rollback is ignored so that the
    // original error is the one rethrown.
    d.statement.reset();
    d.eof = true;
    d.commit_on_close = false;
    if (d.auto_commit) {
      try {
        d.transaction->Rollback();
      } catch (const DbError&) {
      }
    }
    throw;
  }
}

int Query::RowsAffected() const { return d_->affected; }
bool Query::Eof() const { return d_->eof; }

void Query::Next() {
  Impl& d = *d_;
  if (d.eof) return;
  // The statement can be gone after ReleaseStatements or DatabaseDestroyed; Next then just reports
  // the end.
  if (!d.statement || !d.statement->CursorOpen()) {
    d.eof = true;
    return;
  }
  d.row.clear();
  d.eof = !d.statement->Fetch(d.row);
}

int Query::FieldCount() const { return d_->statement ? static_cast<int>(d_->statement->columns().size()) : 0; }

Value Query::FieldAt(int index) const {
  const Impl& d = *d_;
  if (d.eof || index < 0 || index >= FieldCount()) return Value();
  const fb::Cell cell = fb::CellAt(d.row, index);
  // A blob cell holds only an id; its contents are read now through the query's transaction.
  if (cell.tag == fb::CellTag::BlobId) return Value(fb::ReadBlob(d.database, *d.transaction, cell.blob));
  return fb::CellValue(cell);
}

Value Query::FieldByName(std::string_view name) const {
  const Impl& d = *d_;
  if (!d.statement) return Value();
  // Names are matched without ASCII case and the first match wins. An unknown name throws, but
  // with no statement at all an empty Value comes back.
  const std::string key = UpperAscii(name);
  const auto& columns = d.statement->columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (UpperAscii(columns[i].name) == key) return FieldAt(static_cast<int>(i));
  throw DbError("field not found: " + std::string(name));
}

void Query::Close() { d_->Finish(true); }

}  // namespace db
