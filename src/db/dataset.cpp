/*
 * Holds the rows of a select and a current position over them, and turns edits into the dataset's
 * insert, update and delete statements. Each row is a packed string of cells: the select's columns
 * first, then the calculated fields. `Field` objects read and write by index in whichever row is
 * active. The private `Impl` is registered with the `Database` as a statement owner, so ending the
 * cursor's transaction stops fetching and closing the connection closes the dataset. With a row
 * window, rows live in a `RowWindow` that drops pages, and dropped rows are read again by offset,
 * by seek marks or by record keys.
 */
#include "db/dataset.h"

#include "config/cp949.h"
#include "db/fb_support.h"
#include "db/row_window.h"
#include "db/sql_params.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <utility>

namespace db {

// All state of one DataSet. It also implements `StatementOwner`, so the `Database` can reach the
// cursor without knowing the DataSet.
struct DataSet::Impl : public StatementOwner {
  // Back pointer used to call the DataSet's public methods, handlers and signals.
  DataSet* q;
  Database& database;
  // Transaction for the cursor of a dataset without a window, and for `Refresh`. It starts as the
  // database's default.
  Transaction* read;
  // Transaction in which `RunChange` runs insert, update and delete.
  Transaction* update;
  // When on, each change commits on success and rolls back on failure by itself.
  bool auto_commit = true;
  // Unidirectional: only the last fetched row is kept, and `base` counts the rows dropped before
  // it.
  bool uni = false;
  // Positive only when windowed. `Open` ignores it for a unidirectional dataset.
  int window_rows = 0;  // 0: every fetched row stays in memory

  std::string select_sql, insert_sql, update_sql, delete_sql, refresh_sql;
  NamedValues params;    // upper-cased names
  std::vector<std::pair<std::string, Value>> defaults;  // upper-cased names
  std::vector<std::string> hidden;                      // upper-cased names
  struct CalcDecl {
    std::string name;
    Field::Type type;
  };
  std::vector<CalcDecl> calc_decls;

  // Separate from `state`, which also tracks editing. `active` alone gates most calls.
  bool active = false;
  DataSetState state = DataSetState::Inactive;
  std::unique_ptr<fb::Statement> select;
  // Keeps `Field` objects across Close and Open, so references handed out stay valid. `Open`
  // reuses a slot whose name and type match.
  std::map<std::string, std::unique_ptr<Field>> field_store;  // upper-cased name
  // Fields in row order: the select's columns, then calculated fields.
  std::vector<Field*> fields;
  // Number of select columns. Calculated cells start at this index.
  int table_columns = 0;

  // Mutable because `RowAt` is const but returns a writable row, and `ResolveCell` writes blob
  // text back into it.
  mutable std::vector<std::string> rows;
  int base = 0;  // unidirectional: absolute number of rows[0]
  // Windowed: the rows live here instead of `rows`, and the select runs in a transaction of its own:
  // a snapshot, so that rows read again are the rows read the first time; or, with a row key
  // (SetRowWindowKey), a read-committed one that holds back nothing on the server, every streamed
  // row's key kept (fixed width, in stream order) and dropped rows read again by their keys.
  std::unique_ptr<RowWindow> window;
  // The windowed cursor's own transaction, owned here and committed in `Close`.
  std::unique_ptr<Transaction> snapshot;
  std::string key_field, key_sql;  // upper-cased field name; the table select the key condition goes after
  // -1 means no key; otherwise the key's cell index in a row.
  int key_index = -1;
  std::size_t key_width = 0;
  // Keys of streamed rows, each padded to `key_width`. Stream row n starts at n * key_width.
  std::string keys;
  // With an identity (SetRowWindowKey): each streamed row's identity, fixed width, in stream order.
  std::string identity_field, key_condition;
  int identity_index = -1;
  std::size_t identity_width = 0;
  std::string identities;
  // Prepared once with 64 key slots and reused for every batch.
  std::unique_ptr<fb::Statement> key_read;
  // The last cursor that read dropped rows again, left open where it stopped: a walk on through
  // dropped rows goes on with it instead of making the server skip to the same place again.
  std::unique_ptr<fb::Statement> again;
  // Stream position of the next row `again` will deliver, or -1.
  int again_next = -1;
  // Seeking (SetRowWindowSeek): per page, the order column's value of its first row and how many
  // rows before it share that value.
  static constexpr int kPageRows = 512;
  std::string seek_column, seek_param;  // upper-cased
  int seek_field = -1;
  struct SeekMark {
    Value key;
    int ties_before = 0;
  };
  // One mark per page, indexed by stream position / kPageRows.
  std::vector<SeekMark> seek_marks;
  Value last_key;
  // Stream position where the current run of equal order values began.
  int key_run_start = 0;
  bool all_fetched = true;
  // Index into the held rows (local, not absolute), or -1 when there is no current row.
  int current = -1;
  bool eof = true;
  bool bof = true;

  // Working copy of the row being inserted or edited. The stored row changes only on `Post`.
  std::string edit_row;
  // The row as read, source of the OLD_ parameters and of `FieldChanged`.
  std::string old_row;
  int edit_index = -1;
  bool modified = false;  // a field of the pending row was set since Insert / Edit began

  // Set while `OnCalcFields` runs, so field reads and writes go to the row being calculated.
  std::string* calc_row = nullptr;
  // Server row count cached by `RecordCount` until the next `Open`.
  std::optional<int> server_count;
  // Posted inserts minus deletes and vanished rows since the count was taken.
  int local_delta = 0;

  Impl(DataSet* owner, Database& db)
      : q(owner), database(db), read(&db.DefaultTransaction()), update(&db.DefaultUpdateTransaction()) {
    database.Register(static_cast<StatementOwner*>(this));
  }
  ~Impl() override {
    // After `DatabaseDestroyed`, the database reference must not be used, so there is no
    // unregister.
    if (database_alive) database.Unregister(static_cast<StatementOwner*>(this));
  }
  bool database_alive = true;
  // Drops every statement, since none may call into the client library once the database is gone.
  void DatabaseDestroyed() override {
    again.reset();
    key_read.reset();
    select.reset();
    database_alive = false;
  }

  void ReleaseStatements(const Transaction* ending) override {
    if (!active) return;
    // A null `ending` means the connection is closing, so the whole dataset closes.
    if (ending == nullptr) {
      q->Close();
    } else if (ending == CursorTransaction() && select) {
      // Rows already fetched stay; no more can come from a finished transaction.
      select->CloseCursor();
      // Marked complete, so `FetchOne` makes no further fetch on the closed cursor.
      all_fetched = true;
      again.reset();
      key_read.reset();
    }
  }

  // ---- rows ----

  // The transaction the select's cursor (and so its blob ids) lives in.
  Transaction* CursorTransaction() const { return snapshot ? snapshot.get() : read; }

  // DisableControls: depth, first row fetched meanwhile (-1: none), a move not reported yet.
  int controls_disabled = 0;
  // Local index of the first row fetched while controls were disabled, reported as one range by
  // `EnableControls`.
  int held_fetch_first = -1;
  bool scroll_held = false;

  // Rows held now: the window's count when windowed, otherwise the buffer's size.
  int RowCount() const { return window ? window->Count() : static_cast<int>(rows.size()); }
  std::string& RowAt(int local) const { return window ? window->At(local) : rows[static_cast<std::size_t>(local)]; }
  void StoreRow(int local, std::string row) {
    if (window)
      window->Replace(local, std::move(row));
    else
      rows[static_cast<std::size_t>(local)] = std::move(row);
  }
  void EraseRow(int local) {
    if (window)
      window->Erase(local);
    else
      rows.erase(rows.begin() + local);
  }
  // Empties the row buffer, the window and everything kept for reading dropped rows again.
  void ClearRows() {
    again.reset();
    key_read.reset();
    keys.clear();
    identities.clear();
    window.reset();
    seek_marks.clear();
    last_key = Value();
    key_run_start = 0;
    rows.clear();
  }

  // Reads rows first .. first + count - 1 of the select again (windowed datasets only).
  void ReadAgain(int first, int count, const RowWindow::Take& take) {
    if (!select) throw DbError("the dataset is not open");
    if (key_index >= 0) {
      ReadAgainByKey(first, count, take);
      return;
    }
    std::string row;
    bool fetched = false;  // SeekTo fetched the first row already
    if (!again || again_next != first) {
      again.reset();
      fetched = SeekTo(first, row);
      // Counts from the top: OFFSET `first` rows of the select.
      if (!fetched) OpenAgainAt(first, params, first);
    }
    for (int i = 0; i < count; ++i) {
      // Stops early when the select now yields fewer rows than before.
      if (!fetched && !FetchAgain(row)) return;
      fetched = false;
      ++again_next;
      // `take` returns false when it wants no more rows.
      if (!take(std::move(row))) break;
    }
  }

  // Rows by their record handles, a batch at a time: their values now. A row deleted since comes
  // back empty.
  static constexpr int kKeyBatch = 64;
  // Example: first 0, count 100, 100 keys known. Batch 0 fills slots with keys 0..63. Batch 64
  // fills slots 0..35 with keys 64..99 and repeats key 99 in slots 36..63, so every placeholder
  // has a value.
  void ReadAgainByKey(int first, int count, const RowWindow::Take& take) {
    // The keys are parameters VM_KEY0..; the condition's are the select's.
    const auto key_param = [](int i) { return "VM_KEY" + std::to_string(i); };
    std::string text = key_sql + "\nWHERE RDB$DB_KEY IN (";
    for (int i = 0; i < kKeyBatch; ++i) text += (i ? ", :" : ":") + key_param(i);
    text += ")";
    if (!key_condition.empty()) text += "\nAND (" + key_condition + ")";
    const ParsedSql parsed = ParseNamedParams(text);
    // The text depends only on `key_sql` and `key_condition`, so one prepared statement serves
    // every batch.
    if (!key_read) key_read = std::make_unique<fb::Statement>(database, *CursorTransaction(), parsed.text);
    // Rows past the last kept key are not delivered.
    const int known = static_cast<int>(keys.size() / key_width);
    const int last = std::min(first + count, known);
    std::map<std::string, std::string> found;
    for (int batch = first; batch < last; batch += kKeyBatch) {
      NamedValues named = params;
      for (int i = 0; i < kKeyBatch; ++i) SetNamedValue(named, key_param(i), Value(KeyAt(std::min(batch + i, last - 1))));
      key_read->Open(*CursorTransaction(), ValuesInOrder(named, parsed.params));
      found.clear();
      std::string row;
      while (key_read->Fetch(row)) {
        std::string key = fb::CellValue(fb::CellAt(row, key_index)).AsString();
        // Padded like the kept keys, so the map lookup compares equal.
        key.resize(key_width, '\0');
        found.emplace(std::move(key), std::move(row));
        row.clear();
      }
      key_read->CloseCursor();
      for (int stream = batch; stream < std::min(batch + kKeyBatch, last); ++stream) {
        auto it = found.find(KeyAt(stream));
        // A handle given to another row since is that row, not this one.
        if (it != found.end() && identity_index >= 0 && IdentityOf(it->second) != IdentityAt(stream)) it = found.end();
        std::string out;
        if (it == found.end()) {
          // A missing row keeps its place as all-null cells, so later stream positions do not
          // shift.
          for (int c = 0; c < table_columns; ++c) fb::AppendCell(out, Value());
        } else {
          out = std::move(it->second);
        }
        // Calculated cells are appended in all cases, but computed only for rows found.
        for (std::size_t c = 0; c < calc_decls.size(); ++c) fb::AppendCell(out, Value());
        if (it != found.end()) CalcRow(out);
        if (!take(std::move(out))) return;
      }
    }
  }

  std::string KeyAt(int stream) const { return keys.substr(static_cast<std::size_t>(stream) * key_width, key_width); }
  std::string IdentityAt(int stream) const {
    return identities.substr(static_cast<std::size_t>(stream) * identity_width, identity_width);
  }
  std::string IdentityOf(const std::string& row) const {
    std::string identity = fb::CellValue(fb::CellAt(row, identity_index)).AsString();
    identity.resize(identity_width, '\0');
    return identity;
  }

  void KeepKey(const std::string& row) {
    if (key_index < 0) return;
    std::string key = fb::CellValue(fb::CellAt(row, key_index)).AsString();
    key.resize(key_width, '\0');
    keys += key;
    if (identity_index >= 0) identities += IdentityOf(row);
  }

  // Appends OFFSET to the select. `again_next` takes `first`, which differs from `offset` when
  // seeking.
  void OpenAgainAt(int offset, const NamedValues& values, int first) {
    const ParsedSql parsed = ParseNamedParams(select_sql);
    auto statement = std::make_unique<fb::Statement>(database, *CursorTransaction(),
                                                     parsed.text + "\nOFFSET " + std::to_string(offset) + " ROWS");
    statement->Open(*CursorTransaction(), ValuesInOrder(values, parsed.params));
    again = std::move(statement);
    again_next = first;
  }

  // Adds and computes the calculated cells. At the end of the select, the cursor is dropped.
  bool FetchAgain(std::string& row) {
    row.clear();
    if (!again->Fetch(row)) {
      again.reset();
      return false;
    }
    for (std::size_t c = 0; c < calc_decls.size(); ++c) fb::AppendCell(row, Value());
    CalcRow(row);
    return true;
  }

  // Opens `again` at stream position `first` by the seek bound of its page; the first row is
  // fetched and checked against what that page began with, and left in `row`. False when there is
  // no seek or the check fails (the caller then counts from the top).
  bool SeekTo(int first, std::string& row) {
    const auto page = static_cast<std::size_t>(first / kPageRows);
    // Without a seek column, or for a page not streamed yet, the caller counts from the top.
    if (seek_field < 0 || page >= seek_marks.size()) return false;
    const SeekMark& mark = seek_marks[page];
    NamedValues values = params;
    SetNamedValue(values, seek_param, mark.key);
    OpenAgainAt(mark.ties_before + first % kPageRows, values, first);
    if (!FetchAgain(row)) return false;
    if (first % kPageRows == 0 && fb::CellValue(fb::CellAt(row, seek_field)).AsString() != mark.key.AsString()) {
      again.reset();
      row.clear();
      return false;
    }
    return true;
  }

  // Keeps the seek marks as rows stream in.
  void MarkSeek(const std::string& row, int stream) {
    // Example: if stream rows 1020..1030 share one order value, the mark at 1024 gets ties_before
    // 4.
    if (seek_field < 0) return;
    Value key = fb::CellValue(fb::CellAt(row, seek_field));
    if (stream == 0 || key.AsString() != last_key.AsString()) {
      key_run_start = stream;
      last_key = key;
    }
    if (stream % kPageRows == 0) seek_marks.push_back({key, stream - key_run_start});
  }

  // The handler and the signal fire only on a real change.
  void SetState(DataSetState s) {
    if (state == s) return;
    state = s;
    if (q->OnStateChange) q->OnStateChange(*q, s);
    emit q->stateChanged(s);
  }

  // Calculated cells are reset to null first, so values from a former calculation do not linger.
  // `calc_row` is restored even on a throw, which allows nesting.
  void CalcRow(std::string& row) {
    if (calc_decls.empty() || !q->OnCalcFields) return;
    for (std::size_t i = 0; i < calc_decls.size(); ++i)
      fb::ReplaceCell(row, table_columns + static_cast<int>(i), Value());
    std::string* saved = calc_row;
    calc_row = &row;
    try {
      q->OnCalcFields(*q);
    } catch (...) {
      calc_row = saved;
      throw;
    }
    calc_row = saved;
  }

  // At the end of the select, the cursor is closed at once. A windowed row's seek mark and key are
  // kept at its stream position before it is pushed.
  bool FetchOne() {
    if (all_fetched || !select) return false;
    std::string row;
    if (!select->Fetch(row)) {
      all_fetched = true;
      select->CloseCursor();
      return false;
    }
    for (std::size_t i = 0; i < calc_decls.size(); ++i) fb::AppendCell(row, Value());
    CalcRow(row);
    if (uni) {
      // The first row does not advance `base`, so absolute numbers start at 0.
      if (!rows.empty()) {
        rows.clear();
        ++base;
      }
    }
    if (window) {
      MarkSeek(row, window->Streamed());
      KeepKey(row);
      window->Push(std::move(row));
    } else
      rows.push_back(std::move(row));
    // A unidirectional dataset emits no `rowsFetched`, since it keeps no rows to show.
    if (!uni) {
      if (controls_disabled == 0)
        emit q->rowsFetched(RowCount() - 1, RowCount() - 1);
      else if (held_fetch_first < 0)
        held_fetch_first = RowCount() - 1;
    }
    return true;
  }

  // The row fields read and write right now.
  std::string* ActiveRow() {
    // Order of precedence: a row being calculated, then the pending edit, then the current row.
    if (calc_row) return calc_row;
    if (IsEditing(state)) return &edit_row;
    if (current >= 0 && current < RowCount()) return &RowAt(current);
    return nullptr;
  }

  // A blob id is read with the cursor's transaction, where the id is valid. The text replaces it
  // in place, so each blob is read only once.
  Value ResolveCell(std::string& row, int index) const {
    const fb::Cell cell = fb::CellAt(row, index);
    if (cell.tag != fb::CellTag::BlobId) return fb::CellValue(cell);
    Value text(fb::ReadBlob(database, *CursorTransaction(), cell.blob));
    fb::ReplaceCell(row, index, text);  // read once, then kept as text
    return text;
  }

  Value Read(int index) {
    std::string* row = ActiveRow();
    if (!row) return Value();
    return ResolveCell(*row, index);
  }

  // During a calculation only calculated cells may change; otherwise the dataset must be editing.
  // Only the latter sets `modified`.
  void Write(const Field& field, const Value& value) {
    if (calc_row) {
      if (!field.IsCalculated()) throw DbError("only calculated fields can be set while calculating: " + field.Name());
      fb::ReplaceCell(*calc_row, field.Index(), value);
      return;
    }
    if (!IsEditing(state))
      throw DbError("dataset is not in edit or insert mode (field " + field.Name() + ")");
    fb::ReplaceCell(edit_row, field.Index(), value);
    modified = true;
  }

  void CheckActive() const {
    if (!active) throw DbError("dataset is not open");
  }

  // Before the cursor moves: a pending insert or edit is posted when something was set in it, and
  // dropped otherwise (a new row nobody typed into is not saved). Returns the position of an
  // inserted row so dropped, or -1.
  int CheckBrowseMode() {
    CheckActive();
    if (!IsEditing(state)) return -1;
    if (modified) {
      q->Post();
      return -1;
    }
    const int dropped = state == DataSetState::Insert ? edit_index : -1;
    q->Cancel();
    return dropped;
  }

  // While controls are disabled, only the fact of a move is kept, and it is reported once later.
  void Scrolled() {
    if (controls_disabled > 0) {
      scroll_held = true;
      return;
    }
    if (q->AfterScroll) q->AfterScroll(*q);
    emit q->currentRowChanged(current < 0 ? -1 : base + current);
  }

  // ---- change statements ----

  Value ParamValue(const std::string& name, const std::string& new_row, const std::string* old) {
    const bool is_old = name.size() > 4 && name.compare(0, 4, "OLD_") == 0;
    const std::string column = is_old ? name.substr(4) : name;
    Field* f = q->FindField(column);
    if (!f || f->IsCalculated()) {
      // A select parameter may also appear in a change statement.
      if (const Value* v = FindNamedValue(params, name)) return *v;
      throw DbError("no field for parameter :" + name);
    }
    // With no old row (an insert), OLD_ names read the new row.
    std::string& source = const_cast<std::string&>(is_old ? (old ? *old : new_row) : new_row);
    Value v = ResolveCell(source, f->Index());
    // NULL text and blob values go to the server as empty texts.
    if (v.IsNull() && (f->type() == Field::Type::Text || f->type() == Field::Type::Blob)) return Value(std::string());
    return v;
  }

  // Runs a change statement for `new_row`; the columns of a RETURNING clause (the new row's record
  // handle) are written back into `new_row` under the same-named fields.
  void RunChange(const std::string& sql, std::string& new_row, const std::string* old) {
    if (sql.empty()) throw DbError("the dataset has no statement for this change");
    const ParsedSql parsed = ParseNamedParams(sql);
    std::vector<Value> values;
    values.reserve(parsed.params.size());
    for (const std::string& name : parsed.params) values.push_back(ParamValue(name, new_row, old));
    try {
      update->StartIfNeeded();
      fb::Statement statement(database, *update, parsed.text);
      std::string returned;
      statement.Execute(*update, values, &returned);
      // An update or delete of a row that is no longer there as it was read changes nothing.
      if (old && statement.AffectedRecords() == 0) throw RowNotFound();
      const auto& columns = statement.columns();
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (Field* f = q->FindField(columns[i].name); f && !f->IsCalculated())
          fb::ReplaceCell(new_row, f->Index(), fb::CellValue(fb::CellAt(returned, static_cast<int>(i))));
    } catch (const DbError&) {
      // Without auto-commit, the failed transaction is left for the caller to end.
      if (auto_commit) {
        try {
          update->Rollback();
        } catch (const DbError&) {
        }
      }
      throw;
    }
    if (auto_commit) update->Commit();
  }
};

// ---- Field ----

bool Field::IsNull() const { return owner_->d_->Read(index_).IsNull(); }
// Reads the field's cell in the active row; with no active row, it gives null.
Value Field::AsValue() const { return owner_->d_->Read(index_); }
std::string Field::AsString() const { return AsValue().AsString(); }
std::int64_t Field::AsInteger() const { return AsValue().AsInteger(); }
double Field::AsFloat() const { return AsValue().AsFloat(); }
QString Field::AsQString() const { return cp949::ToQString(AsString()); }

// Number fields are trimmed of spaces, and an empty text clears them. Example: " 42 " gives 42,
// and "4x" raises because `from_chars` must consume every byte.
void Field::SetAsString(std::string_view bytes) {
  if (type_ == Type::Integer || type_ == Type::Float) {
    std::string_view t = bytes;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) {
      owner_->d_->Write(*this, Value());
      return;
    }
    if (type_ == Type::Integer) {
      std::int64_t n = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), n);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw DbError("'" + std::string(bytes) + "' is not a valid integer value for " + name_);
      owner_->d_->Write(*this, Value(n));
    } else {
      double d = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw DbError("'" + std::string(bytes) + "' is not a valid number for " + name_);
      owner_->d_->Write(*this, Value(d));
    }
    return;
  }
  owner_->d_->Write(*this, Value(bytes));
}

// Text and blob fields get the decimal text; Float fields get the converted number.
void Field::SetAsInteger(std::int64_t number) {
  if (type_ == Type::Text || type_ == Type::Blob)
    owner_->d_->Write(*this, Value(std::to_string(number)));
  else if (type_ == Type::Float)
    owner_->d_->Write(*this, Value(static_cast<double>(number)));
  else
    owner_->d_->Write(*this, Value(number));
}

// For an Integer field the cast truncates toward zero: 2.9 is stored as 2.
void Field::SetAsFloat(double number) {
  if (type_ == Type::Text || type_ == Type::Blob)
    owner_->d_->Write(*this, Value(Value(number).AsString()));
  else if (type_ == Type::Integer)
    owner_->d_->Write(*this, Value(static_cast<std::int64_t>(number)));
  else
    owner_->d_->Write(*this, Value(number));
}

// Dispatches on the value's kind, so each setter converts to the field's own type.
void Field::SetValue(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: Clear(); break;
    case Value::Kind::Text: SetAsString(value.AsString()); break;
    case Value::Kind::Integer: SetAsInteger(value.AsInteger()); break;
    case Value::Kind::Float: SetAsFloat(value.AsFloat()); break;
  }
}

// Stores null through `Write`, so it needs edit or insert mode like any other set.
void Field::Clear() { owner_->d_->Write(*this, Value()); }

// ---- DataSet ----

DataSet::DataSet(Database& database, QObject* parent) : QObject(parent), d_(std::make_unique<Impl>(this, database)) {}

DataSet::~DataSet() {
  // Only the cursor and statement are released; no event handlers run from here.
  OnStateChange = nullptr;
  // The cursor goes before `Impl`, whose destructor only unregisters.
  d_->select.reset();
}

Database& DataSet::database() const { return d_->database; }
// Only the read side changes; `update` stays as it was given.
void DataSet::SetTransaction(Transaction& read) { d_->read = &read; }
void DataSet::SetAutoCommit(bool on) { d_->auto_commit = on; }

void DataSet::SetSelectSQL(std::string text) { d_->select_sql = std::move(text); }
void DataSet::SetSelectSQL(const std::vector<std::string>& lines) { d_->select_sql = JoinLines(lines); }
void DataSet::SetInsertSQL(std::string text) { d_->insert_sql = std::move(text); }
void DataSet::SetUpdateSQL(std::string text) { d_->update_sql = std::move(text); }
void DataSet::SetDeleteSQL(std::string text) { d_->delete_sql = std::move(text); }
void DataSet::SetRefreshSQL(std::string text) { d_->refresh_sql = std::move(text); }

void DataSet::SetParam(std::string_view name, Value value) { SetNamedValue(d_->params, name, std::move(value)); }

void DataSet::ClearParams() { d_->params.clear(); }

void DataSet::SetUniDirectional(bool on) {
  if (d_->active) throw DbError("set unidirectional before opening the dataset");
  d_->uni = on;
}

void DataSet::SetRowWindow(int max_rows) {
  if (d_->active) throw DbError("set the row window before opening the dataset");
  // Negative sizes become 0, which means no window.
  d_->window_rows = std::max(0, max_rows);
}

void DataSet::SetRowWindowKey(std::string_view field, std::string table_select, std::string_view identity_field,
                              std::string condition) {
  if (d_->active) throw DbError("set the row window before opening the dataset");
  d_->key_field = UpperAscii(field);
  d_->key_sql = std::move(table_select);
  d_->identity_field = UpperAscii(identity_field);
  d_->key_condition = std::move(condition);
  // The key statement's text changes, so the prepared one is dropped.
  d_->key_read.reset();
}

void DataSet::SetRowWindowSeek(std::string_view column, std::string_view param) {
  if (d_->active) throw DbError("set the row window before opening the dataset");
  d_->seek_column = UpperAscii(column);
  d_->seek_param = UpperAscii(param);
}

// Rows actually in memory; windowed pages that were dropped are not counted.
int DataSet::HeldRowCount() const {
  return d_->window ? d_->window->HeldRowCount() : static_cast<int>(d_->rows.size());
}

// Kept by name and applied again at each `Open`, since fields are made by `Open`.
void DataSet::SetFieldDefault(std::string_view name, Value value) {
  const std::string key = UpperAscii(name);
  for (auto& p : d_->defaults)
    if (p.first == key) {
      p.second = value;
      if (Field* f = FindField(key)) f->SetDefault(value);
      return;
    }
  d_->defaults.emplace_back(key, value);
  if (Field* f = FindField(key)) f->SetDefault(std::move(value));
}

void DataSet::SetFieldHidden(std::string_view name) {
  const std::string key = UpperAscii(name);
  if (std::find(d_->hidden.begin(), d_->hidden.end(), key) == d_->hidden.end()) d_->hidden.push_back(key);
  if (Field* f = FindField(key)) f->SetVisible(false);
}

// Index -1 until `Open` places the field after the select's columns.
Field& DataSet::AddCalculatedField(std::string name, Field::Type type) {
  if (d_->active) throw DbError("declare calculated fields before opening the dataset");
  const std::string key = UpperAscii(name);
  d_->calc_decls.push_back({key, type});
  auto& slot = d_->field_store[key];
  slot.reset(new Field(this, key, type, -1, 0, true));
  return *slot;
}

void DataSet::Open() {
  Impl& d = *d_;
  if (d.active) return;
  if (d.select_sql.empty()) throw DbError("the dataset has no select text");
  const ParsedSql parsed = ParseNamedParams(d.select_sql);
  // A unidirectional dataset keeps one row anyway, so the window is not used.
  const bool windowed = d.window_rows > 0 && !d.uni;
  d.snapshot.reset();
  if (windowed) {
    d.snapshot = std::make_unique<Transaction>(
        d.database, d.key_field.empty() ? Transaction::Kind::Snapshot : Transaction::Kind::Read);
    d.snapshot->Start();
  } else {
    d.read->StartIfNeeded();
  }
  auto statement = std::make_unique<fb::Statement>(d.database, *d.CursorTransaction(), parsed.text);
  if (!statement->HasCursor()) throw DbError("the select text of a dataset must return rows");

  d.fields.clear();
  int index = 0;
  for (const fb::Column& c : statement->columns()) {
    Field::Type type = Field::Type::Text;
    int size = 0;
    // Scaled integers (NUMERIC and DECIMAL) become Float. Only CHAR and VARCHAR get a size, and
    // any other type is shown as Text with size 0.
    switch (c.type) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64: type = c.scale == 0 ? Field::Type::Integer : Field::Type::Float; break;
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_D_FLOAT: type = Field::Type::Float; break;
      case SQL_BOOLEAN: type = Field::Type::Integer; break;
      case SQL_BLOB: type = Field::Type::Blob; break;
      case SQL_VARYING:
      case SQL_TEXT: size = static_cast<int>(c.length); break;
      default: break;
    }
    const std::string key = UpperAscii(c.name);
    auto& slot = d.field_store[key];
    // A matching slot is reused with its index refreshed; otherwise a new Field replaces it.
    if (slot && !slot->IsCalculated() && slot->type() == type) {
      slot->index_ = index;
      slot->size_ = size;
    } else {
      slot.reset(new Field(this, key, type, index, size, false));
    }
    d.fields.push_back(slot.get());
    ++index;
  }
  d.table_columns = index;
  for (const auto& decl : d.calc_decls) {
    auto& slot = d.field_store[decl.name];
    // A same-named select column slot is replaced by a calculated one.
    if (!slot || !slot->IsCalculated()) slot.reset(new Field(this, decl.name, decl.type, index, 0, true));
    slot->index_ = index++;
    d.fields.push_back(slot.get());
  }
  for (const auto& def : d.defaults)
    if (Field* f = FindField(def.first)) f->SetDefault(def.second);
  for (const auto& name : d.hidden)
    if (Field* f = FindField(name)) f->SetVisible(false);
  d.key_index = -1;
  if (windowed && !d.key_field.empty()) {
    Field* key = FindField(d.key_field);
    // Keys are stored at a fixed width, so only a text column with a size will do.
    if (!key || key->IsCalculated() || key->Size() <= 0)
      throw DbError("the row window's key is not a text column of the select: " + d.key_field);
    d.key_index = key->Index();
    d.key_width = static_cast<std::size_t>(key->Size());
    d.identity_index = -1;
    if (!d.identity_field.empty()) {
      Field* identity = FindField(d.identity_field);
      if (!identity || identity->IsCalculated() || identity->Size() <= 0)
        throw DbError("the row window's identity is not a text column of the select: " + d.identity_field);
      d.identity_index = identity->Index();
      d.identity_width = static_cast<std::size_t>(identity->Size());
    }
  }

  statement->Open(*d.CursorTransaction(), ValuesInOrder(d.params, parsed.params));
  d.select = std::move(statement);
  d.ClearRows();
  if (windowed) {
    constexpr int kPageRows = Impl::kPageRows;
    d.seek_field = -1;
    if (!d.seek_column.empty())
      if (Field* f = FindField(d.seek_column); f && !f->IsCalculated() && f->type() != Field::Type::Blob)
        d.seek_field = f->Index();
    // Pages are rounded up: a window of 1000 rows holds 2 pages of 512. The callback reads dropped
    // rows again.
    d.window = std::make_unique<RowWindow>(kPageRows, (d.window_rows + kPageRows - 1) / kPageRows,
                                           [&d](int first, int count, const RowWindow::Take& take) {
                                             d.ReadAgain(first, count, take);
                                           });
  }
  d.base = 0;
  d.all_fetched = false;
  d.server_count.reset();
  d.local_delta = 0;
  d.active = true;
  d.current = -1;
  // A failure on the first fetch closes again, so the dataset is never left half open.
  try {
    if (d.FetchOne()) d.current = 0;
  } catch (...) {
    Close();
    throw;
  }
  d.bof = true;
  d.eof = d.RowCount() == 0;
  d.SetState(DataSetState::Browse);
  emit opened();
  if (AfterOpen) AfterOpen(*this);
  // Reports the initial position, row 0 or none.
  d.Scrolled();
}

void DataSet::Close() {
  Impl& d = *d_;
  if (!d.active) return;
  d.select.reset();
  d.ClearRows();
  // Releases the buffer's memory, which `clear` alone keeps.
  d.rows.shrink_to_fit();
  d.active = false;
  d.current = -1;
  d.eof = d.bof = true;
  d.all_fetched = true;
  d.edit_row.clear();
  d.old_row.clear();
  d.key_read.reset();
  if (d.snapshot) {
    try {
      // The cursor's own transaction is read-only, so commit errors are ignored and it is
      // discarded anyway.
      d.snapshot->Commit();
    } catch (const DbError&) {
    }
    d.snapshot.reset();
  }
  d.SetState(DataSetState::Inactive);
  emit closed();
}

bool DataSet::Active() const { return d_->active; }
DataSetState DataSet::State() const { return d_->state; }
// True only while a row is pending.
bool DataSet::Modified() const { return d_->modified && IsEditing(d_->state); }

bool DataSet::FieldChanged(std::string_view name) {
  Impl& d = *d_;
  // A new row counts as changed in every field.
  if (d.state == DataSetState::Insert) return true;
  if (d.state != DataSetState::Edit) return false;
  const Field* f = FindField(name);
  if (!f || f->IsCalculated()) return false;
  // Blobs are read as texts on both sides, so a memo left alone compares equal; an empty text is
  // stored as one, so NULL and "" are the same value here.
  const Value now = d.ResolveCell(d.edit_row, f->Index());
  const Value read = d.ResolveCell(d.old_row, f->Index());
  if (f->type() == Field::Type::Text || f->type() == Field::Type::Blob) return now.AsString() != read.AsString();
  return !(now == read);
}

void DataSet::DisableControls() { ++d_->controls_disabled; }

void DataSet::EnableControls() {
  Impl& d = *d_;
  // Only the outermost `EnableControls` reports. Example: rows fetched at 10, 11 and 12 while
  // disabled give one `rowsFetched(10, 12)`.
  if (d.controls_disabled == 0 || --d.controls_disabled > 0) return;
  const int first = d.held_fetch_first;
  d.held_fetch_first = -1;
  if (first >= 0 && d.active && first < d.RowCount()) emit rowsFetched(first, d.RowCount() - 1);
  if (std::exchange(d.scroll_held, false) && d.active) d.Scrolled();
}

bool DataSet::ControlsDisabled() const { return d_->controls_disabled > 0; }

void DataSet::First() {
  Impl& d = *d_;
  d.CheckBrowseMode();
  // A unidirectional dataset can return to row 0 only while it has dropped none.
  if (d.uni && d.base > 0) throw DbError("a unidirectional dataset cannot go back to its first row");
  d.current = d.RowCount() == 0 ? -1 : 0;
  d.bof = true;
  d.eof = d.RowCount() == 0;
  d.Scrolled();
}

void DataSet::Last() {
  Impl& d = *d_;
  d.CheckBrowseMode();
  // Fetches every remaining row before moving to the last one.
  while (d.FetchOne()) {
  }
  d.current = d.RowCount() - 1;
  d.eof = true;
  d.bof = d.RowCount() == 0;
  d.Scrolled();
}

void DataSet::Next() {
  Impl& d = *d_;
  d.CheckBrowseMode();
  // Already past the end: nothing moves and nothing is reported.
  if (d.eof) return;
  if (d.current + 1 < d.RowCount()) {
    ++d.current;
  } else if (d.FetchOne()) {
    d.current = d.RowCount() - 1;
  } else {
    d.eof = true;
    return;
  }
  d.bof = false;
  d.Scrolled();
}

void DataSet::Prior() {
  Impl& d = *d_;
  d.CheckBrowseMode();
  if (d.uni) throw DbError("a unidirectional dataset cannot go back");
  // At row 0 or with no rows, only `bof` is set, and no move is reported.
  if (d.current <= 0) {
    d.bof = true;
    return;
  }
  --d.current;
  d.eof = false;
  d.bof = false;
  d.Scrolled();
}

bool DataSet::Eof() const { return d_->eof; }
bool DataSet::Bof() const { return d_->bof; }
bool DataSet::IsEmpty() const { return d_->RowCount() == 0; }

int DataSet::RecordCount() {
  Impl& d = *d_;
  d.CheckActive();
  // Counts with COUNT(*) over the select in the cursor's transaction. Example: the server says
  // 100, then one insert is posted and two rows deleted, giving 99.
  if (!d.server_count) {
    const ParsedSql parsed = ParseNamedParams(d.select_sql);
    Transaction& transaction = *d.CursorTransaction();
    fb::Statement count(d.database, transaction, "SELECT COUNT(*) FROM (\n" + parsed.text + "\n)");
    std::string row;
    count.Execute(transaction, ValuesInOrder(d.params, parsed.params), &row);
    d.server_count = static_cast<int>(fb::CellValue(fb::CellAt(row, 0)).AsInteger());
  }
  return *d.server_count + d.local_delta;
}

// Absolute: in a unidirectional dataset it includes the rows dropped before.
int DataSet::RecNo() const { return d_->current < 0 ? -1 : d_->base + d_->current; }

bool DataSet::MoveTo(int row) {
  Impl& d = *d_;
  // A dropped new row before `row` moves the rows after it up by one.
  const int dropped = d.CheckBrowseMode();
  if (dropped >= 0 && dropped < row) --row;
  if (row < 0) return false;
  if (d.uni) {
    if (row < d.base) throw DbError("a unidirectional dataset cannot go back");
    // A unidirectional dataset fetches forward until the target is the held row.
    while (d.base + d.RowCount() - 1 < row)
      if (!d.FetchOne()) return false;
    d.current = row - d.base;
  } else {
    while (d.RowCount() <= row)
      if (!d.FetchOne()) return false;
    // Already there: no move is reported.
    if (d.current == row) return true;
    d.current = row;
  }
  d.eof = false;
  d.bof = false;
  d.Scrolled();
  return true;
}

// A unidirectional dataset counts the rows already dropped as fetched.
int DataSet::FetchedCount() const { return d_->uni ? d_->base + d_->RowCount() : d_->RowCount(); }
bool DataSet::AllFetched() const { return d_->all_fetched; }

int DataSet::FetchMore(int count) {
  Impl& d = *d_;
  // Returns how many rows were added: 0 when closed or unidirectional, and fewer than `count` at
  // the end.
  if (!d.active || d.uni) return 0;
  int added = 0;
  while (added < count && d.FetchOne()) ++added;
  return added;
}

int DataSet::FieldCount() const { return static_cast<int>(d_->fields.size()); }

Field& DataSet::FieldAt(int index) {
  if (index < 0 || index >= FieldCount()) throw DbError("no field number " + std::to_string(index));
  return *d_->fields[static_cast<std::size_t>(index)];
}

// Shares the range check of the non-const overload.
const Field& DataSet::FieldAt(int index) const { return const_cast<DataSet*>(this)->FieldAt(index); }

Field* DataSet::FindField(std::string_view name) {
  // Matches upper-cased names, so lookups ignore ASCII case.
  const std::string key = UpperAscii(name);
  for (Field* f : d_->fields)
    if (f->Name() == key) return f;
  return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) {
  Field* f = FindField(name);
  if (!f) throw DbError("field not found: " + std::string(name));
  return *f;
}

Value DataSet::RowValue(int row, int field) const {
  const Impl& d = *d_;
  const int local = row - d.base;
  // `row` is absolute. Rows out of range, or dropped by a unidirectional dataset, read as null.
  if (local < 0 || local >= d.RowCount() || field < 0 || field >= FieldCount()) return Value();
  // The pending row shows its unsaved values.
  if (IsEditing(d.state) && local == d.current)
    return d.ResolveCell(const_cast<std::string&>(d.edit_row), field);
  try {
    return d.ResolveCell(d.RowAt(local), field);
  } catch (const DbError&) {
    // A grid asks while painting: a row that cannot be read again shows empty.
    return Value();
  }
}

namespace {
// A row of null cells, one per field, calculated fields included.
std::string EmptyRow(int cells) {
  std::string row;
  for (int i = 0; i < cells; ++i) db::fb::AppendCell(row, db::Value());
  return row;
}
}  // namespace

void DataSet::Insert() { BeginInsert(false); }
void DataSet::Append() { BeginInsert(true); }

void DataSet::BeginInsert(bool append) {
  Impl& d = *d_;
  DataSet& ds = *this;
  d.CheckBrowseMode();
  if (d.uni) throw DbError("a unidirectional dataset cannot insert rows");
  // An insert goes straight into `rows`, which a windowed dataset does not use.
  if (d.window) throw DbError("a dataset with a row window cannot insert rows");
  if (ds.BeforeInsert) ds.BeforeInsert(ds);
  // Appending, or having no current row, puts the new row at the end; otherwise it goes before the
  // current row.
  const int position = append || d.current < 0 ? d.RowCount() : d.current;
  d.rows.insert(d.rows.begin() + position, EmptyRow(ds.FieldCount()));
  d.current = position;
  d.edit_index = position;
  d.edit_row = d.rows[static_cast<std::size_t>(position)];
  d.old_row = d.edit_row;
  d.eof = false;
  d.bof = false;
  emit ds.rowInserted(position);
  d.SetState(DataSetState::Insert);
  // Defaults go through `SetValue`, so they are converted to the field's type.
  for (Field* f : d.fields)
    if (!f->Default().IsNull() && !f->IsCalculated()) f->SetValue(f->Default());
  try {
    if (ds.OnNewRecord) ds.OnNewRecord(ds);
  } catch (...) {
    // A failing `OnNewRecord` removes the new row again before the error goes on.
    ds.Cancel();
    throw;
  }
  d.modified = false;  // defaults and OnNewRecord are not the user's input
  emit ds.currentRowChanged(position);
}

void DataSet::Edit() {
  Impl& d = *d_;
  d.CheckActive();
  if (IsEditing(d.state)) return;
  // With no current row, editing starts an insert instead.
  if (d.current < 0) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  // `old_row` keeps the row as read for the OLD_ parameters and `FieldChanged`.
  d.old_row = d.RowAt(d.current);
  d.edit_row = d.old_row;
  d.edit_index = d.current;
  d.modified = false;
  d.SetState(DataSetState::Edit);
}

void DataSet::Post() {
  Impl& d = *d_;
  d.CheckActive();
  if (!IsEditing(d.state)) return;
  if (BeforePost) BeforePost(*this);
  const bool inserting = d.state == DataSetState::Insert;
  // A failing statement raises here, so the dataset stays in its editing state with the row still
  // pending.
  if (inserting)
    d.RunChange(d.insert_sql, d.edit_row, nullptr);
  else
    d.RunChange(d.update_sql, d.edit_row, &d.old_row);
  // The stored row keeps texts, never blob ids of another transaction.
  for (Field* f : d.fields)
    if (!f->IsCalculated()) d.ResolveCell(d.edit_row, f->Index());
  d.CalcRow(d.edit_row);
  // The stored row changes only after the statement succeeded.
  d.StoreRow(d.edit_index, d.edit_row);
  d.current = d.edit_index;
  if (inserting) ++d.local_delta;
  d.edit_row.clear();
  d.old_row.clear();
  d.modified = false;
  d.SetState(DataSetState::Browse);
  emit rowChanged(d.base + d.current);
  if (AfterPost) AfterPost(*this);
}

void DataSet::Cancel() {
  Impl& d = *d_;
  d.modified = false;
  // The unsaved new row leaves the buffer, and the current row becomes the one now at its place,
  // or the new last row, or none when empty.
  if (d.state == DataSetState::Insert) {
    const int position = d.edit_index;
    d.rows.erase(d.rows.begin() + position);
    d.edit_row.clear();
    d.SetState(DataSetState::Browse);
    emit rowRemoved(position);
    d.current = std::min(position, d.RowCount() - 1);
    d.eof = d.RowCount() == 0;
    if (AfterCancel) AfterCancel(*this);
    d.Scrolled();
  } else if (d.state == DataSetState::Edit) {
    d.edit_row.clear();
    d.SetState(DataSetState::Browse);
    emit rowChanged(d.base + d.current);
    if (AfterCancel) AfterCancel(*this);
  }
}

void DataSet::Delete() {
  Impl& d = *d_;
  d.CheckActive();
  // An unsaved new row is only dropped; no statement runs.
  if (d.state == DataSetState::Insert) {
    Cancel();
    return;
  }
  // A pending edit is thrown away before deleting.
  if (d.state == DataSetState::Edit) Cancel();
  if (d.current < 0) throw DbError("there is no row to delete");
  if (d.uni) throw DbError("a unidirectional dataset cannot delete rows");
  if (BeforeDelete) BeforeDelete(*this);
  std::string row = d.RowAt(d.current);
  // The row serves as both new and old, so plain and OLD_ parameter names read the same values.
  d.RunChange(d.delete_sql, row, &row);
  const int position = d.current;
  d.EraseRow(position);
  --d.local_delta;
  emit rowRemoved(position);
  // When the last held row went, the next one is fetched to take its place if any remains.
  if (position >= d.RowCount()) d.FetchOne();
  d.current = std::min(position, d.RowCount() - 1);
  d.eof = d.RowCount() == 0;
  if (AfterDelete) AfterDelete(*this);
  d.Scrolled();
}

void DataSet::Refresh() {
  Impl& d = *d_;
  d.CheckBrowseMode();
  if (d.current < 0) return;
  // With no refresh text, the whole select is run again and the dataset returns to the same row
  // number, capped by the new count.
  if (d.refresh_sql.empty()) {
    const int at = RecNo();
    Close();
    Open();
    MoveTo(std::min(at, std::max(0, RecordCount() - 1)));
    return;
  }
  std::string row = d.RowAt(d.current);
  const ParsedSql parsed = ParseNamedParams(d.refresh_sql);
  std::vector<Value> values;
  // Parameters come from the current row, which serves as both new and old.
  for (const std::string& name : parsed.params) values.push_back(d.ParamValue(name, row, &row));
  // The read transaction, not the cursor's snapshot: a refresh is for changes made since.
  d.read->StartIfNeeded();
  fb::Statement statement(d.database, *d.read, parsed.text);
  statement.Open(*d.read, values);
  std::string fresh;
  const bool found = statement.Fetch(fresh);
  statement.CloseCursor();
  // Counted in `local_delta` like a delete.
  if (!found) {
    // Someone else deleted the row: it leaves the buffer as well.
    const int position = d.current;
    d.EraseRow(position);
    --d.local_delta;
    emit rowRemoved(position);
    if (position >= d.RowCount()) d.FetchOne();
    d.current = std::min(position, d.RowCount() - 1);
    d.eof = d.RowCount() == 0;
    d.Scrolled();
    return;
  }
  // Columns of the refresh text replace the same-named columns of the row.
  const auto& columns = statement.columns();
  // Columns of the refresh text with no field, or naming a calculated field, are skipped.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    Field* f = FindField(columns[i].name);
    if (!f || f->IsCalculated()) continue;
    const fb::Cell cell = fb::CellAt(fresh, static_cast<int>(i));
    // The blob is read in `read`, where the refresh cursor gave its id.
    Value v = cell.tag == fb::CellTag::BlobId ? Value(fb::ReadBlob(d.database, *d.read, cell.blob)) : fb::CellValue(cell);
    fb::ReplaceCell(row, f->Index(), v);
  }
  d.CalcRow(row);
  d.StoreRow(d.current, std::move(row));
  emit rowChanged(d.base + d.current);
}

bool DataSet::Locate(std::string_view field, const Value& value, bool case_insensitive) {
  Impl& d = *d_;
  d.CheckBrowseMode();
  Field& f = FieldByName(field);
  // Integer and Float fields compare numerically, unless the value searched for is null.
  // Everything else compares as text, optionally ignoring ASCII case only.
  auto matches = [&](const Value& v) {
    if (f.type() == Field::Type::Integer && !value.IsNull()) return !v.IsNull() && v.AsInteger() == value.AsInteger();
    if (f.type() == Field::Type::Float && !value.IsNull()) return !v.IsNull() && v.AsFloat() == value.AsFloat();
    const std::string a = v.AsString();
    const std::string b = value.AsString();
    return case_insensitive ? UpperAscii(a) == UpperAscii(b) : a == b;
  };
  auto move_to = [&](int row) {
    d.current = row;
    d.eof = false;
    d.bof = false;
    d.Scrolled();
    return true;
  };
  // Search order for a windowed dataset: rows in memory, then dropped rows in one pass, then rows
  // still to come.
  if (d.window) {
    // Rows in memory first, then the dropped ones read again in one pass, then rows still to come.
    for (int row : d.window->HeldRows())
      if (matches(d.ResolveCell(d.window->At(row), f.Index()))) return move_to(row);
    const int dropped =
        d.window->FindInDropped(0, [&](int, std::string& packed) { return matches(d.ResolveCell(packed, f.Index())); });
    if (dropped >= 0) return move_to(dropped);
    while (d.FetchOne())
      if (matches(d.ResolveCell(d.RowAt(d.RowCount() - 1), f.Index()))) return move_to(d.RowCount() - 1);
    return false;
  }
  // A unidirectional dataset searches from the current row on; otherwise the search starts at row
  // 0.
  int i = d.uni ? std::max(d.current, 0) : 0;
  for (;; ++i) {
    if (i >= d.RowCount() && !d.FetchOne()) return false;
    // A unidirectional dataset holds only the row just fetched, so that row is the one checked.
    const int local = d.uni ? d.RowCount() - 1 : i;
    if (matches(d.ResolveCell(d.rows[static_cast<std::size_t>(local)], f.Index()))) return move_to(local);
  }
}

}  // namespace db
